// Runs the account service stand-in for a local session, with the peers its answers point at:
//   fake_account_service --overrides <file>
// It serves the account API, the upload host, the file host that the server engine's results come
// from and the usage-log endpoint, each on a free loopback port; picks two free ports for the
// stand-in plug-in's JSX service and Lumetra's event server; and writes the LUMETRA_CONFIG_OVERRIDES
// file that points a non-release Lumetra at all of them. Any e-mail and password log in.
// Prints "ports <jsx> <event>" and then "ready" once everything serves.
#include <cstdio>

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTcpServer>
#include <QTimer>

#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "testing/fake_log_service/fake_log_service.h"
#include "testing/fake_upload/fake_upload_server.h"
#include "testing/free_port/free_port.h"

namespace {

constexpr const char* kOutputName = "out-1";

using testing_ports::freePort;

// The picture every server generation answers: a colour sweep, so it is clearly not the selection.
QByteArray resultPicture() {
  QImage image(512, 512, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x / 2, y / 2, 255 - (x + y) / 4));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

bool writeJson(const QString& path, const Json& json) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QByteArray::fromStdString(json.dump(2)));
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption overridesOption(
      QStringLiteral("overrides"), QStringLiteral("The overrides file to write for Lumetra."), QStringLiteral("file"));
  parser.addOption(overridesOption);
  parser.process(app);
  if (!parser.isSet(overridesOption)) {
    std::fprintf(stderr, "fake_account_service: --overrides <file> is required\n");
    return 2;
  }

  fake_account_service::FakeAccountService service;
  fake_file_host::FakeFileHost files;
  fake_log_service::FakeLogService usageLog;
  const QString uploadToken = fake_upload::makeUploadToken(QStringLiteral("bucket"));
  fake_upload::FakeUploadServer upload(uploadToken);
  if (!service.start() || !files.start() || !usageLog.start() || !upload.start()) {
    std::fprintf(stderr, "fake_account_service: cannot listen on loopback\n");
    return 1;
  }
  files.addFile(QLatin1Char('/') + QString::fromLatin1(kOutputName) + QStringLiteral(".png"), resultPicture());
  // The style list's one style, where the style-fusion window and its engine fetch it.
  files.addFile(QStringLiteral("/lumetra/mix_style/style_1.png"), resultPicture());

  // The login's cloud storage is these stand-ins; its scripts are the ones this build carries.
  Json login = fake_account_service::FakeAccountService::defaultData(QString::fromLatin1(ApiPath::login));
  login["baseInfo"]["version_jsx"] = BuildConfig::get().jsxVersion;
  login["qiniu_token"] = Json{{"token", uploadToken.toStdString()},
                              {"expired", QDateTime::currentSecsSinceEpoch() + 30 * 24 * 3600},
                              {"domain_base", files.url(QStringLiteral("/")).toStdString()},
                              {"domain_dir", "lumetra/"},
                              {"domain", files.url(QStringLiteral("/")).toStdString()}};
  service.setData(QString::fromLatin1(ApiPath::login), login);
  service.setData(QString::fromLatin1(ApiPath::getQiniuToken), Json{{"qiniu_token", login["qiniu_token"]}});
  // No newer version: the session is not interrupted by the upgrade offer.
  Json version = fake_account_service::FakeAccountService::defaultData(QString::fromLatin1(ApiPath::checkVersion));
  version["version_value"] = BuildConfig::get().appVersion;
  version["version_name"] = BuildConfig::get().appVersionName.toStdString();
  service.setData(QString::fromLatin1(ApiPath::checkVersion), version);
  service.setData(QString::fromLatin1(ApiPath::aiTaskSubmit),
                  Json{{"task_id", "task-1"}, {"output_name", kOutputName}});
  service.setData(QString::fromLatin1(ApiPath::aiTaskInfo),
                  Json{{"total", 1}, {"progress", 100}, {"sort", 0}, {"time", 0}});

  const quint16 jsxPort = freePort();
  const quint16 eventPort = freePort();
  if (jsxPort == 0 || eventPort == 0 || jsxPort == eventPort) {
    std::fprintf(stderr, "fake_account_service: no free ports for the plug-in\n");
    return 1;
  }
  const Json overrides{{"domainRelease", service.hostAndPort().toStdString()},
                       {"domainDebug", service.hostAndPort().toStdString()},
                       {"accountServiceScheme", "http"},
                       {"aliLogHost", usageLog.baseUrl().toStdString()},
                       {"uploadHost", upload.url().toStdString()},
                       {"jsxHost", "127.0.0.1"},
                       {"jsxPort", jsxPort},
                       {"psEventHost", "127.0.0.1"},
                       {"psEventPort", eventPort},
                       {"styleImageBase", files.baseUrl().toStdString()}};
  if (!writeJson(parser.value(overridesOption), overrides)) {
    std::fprintf(stderr, "fake_account_service: cannot write %s\n", qPrintable(parser.value(overridesOption)));
    return 1;
  }
  std::printf("ports %u %u\n", jsxPort, eventPort);
  std::printf("account service on %s, any e-mail and password log in\n", qPrintable(service.hostAndPort()));
  std::printf("ready\n");
  std::fflush(stdout);

  // A session (or an end-to-end test) reads from the output each generation the service was given.
  QTimer submitWatch;
  qsizetype reported = 0;
  QObject::connect(&submitWatch, &QTimer::timeout, &app, [&] {
    const QList<fake_http::RecordedRequest> submits = service.requestsTo(QString::fromLatin1(ApiPath::aiTaskSubmit));
    for (; reported < submits.size(); ++reported) {
      std::printf("request %s\n", qPrintable(submits[reported].path));
      std::fflush(stdout);
    }
  });
  submitWatch.start(100);
  return app.exec();
}
