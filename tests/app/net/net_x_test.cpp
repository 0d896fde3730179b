#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "app/l10n/i18n.h"
#include "app/net/base_request.h"
#include "app/net/net_x.h"
#include "tests/app/net/account_service_fixture.h"

using fake_account_service::Behaviour;
using fake_http::FakeReply;

class NetXTest : public AccountServiceFixture {
 protected:
  std::shared_ptr<PostRequest> postTo(const char* apiPath, int timeoutMs = NetXAbsRequest::kDefaultTimeoutMs) {
    auto request = std::make_shared<PostRequest>();
    request->_url = QString::fromUtf8(apiPath);
    request->receiveTimeoutMs = timeoutMs;
    request->sendTimeoutMs = timeoutMs;
    return request;
  }
  using NetXAbsRequest = netx_wrapper::NetXAbsRequest;
};

namespace {
QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TEST_F(NetXTest, ServiceRequestGoesToTheServiceFolderWithTheCommonParameters) {
  auto request = postTo(ApiPath::checkVersion);
  request->addParam(QStringLiteral("own"), QStringLiteral("1"));
  const auto response = run(NetX::send(request));

  EXPECT_EQ(response.code, 200);
  ASSERT_TRUE(response.data.has_value());
  EXPECT_TRUE(response.data->is_string()) << "the envelope arrives as the body's text";
  const auto received = service.http().lastRequest();
  EXPECT_EQ(received.path, "/lumetra/api/user/checkVersion");
  EXPECT_EQ(service.lastFieldKeys(ApiPath::checkVersion), QStringList({"own"}) + kCommonKeys);
  const auto fields = service.lastFields(ApiPath::checkVersion);
  EXPECT_EQ(fields[1].second, QString::number(BuildConfig::get().appVersion));
  EXPECT_EQ(fields[3].second, "windows");
  EXPECT_EQ(fields[4].second, "windows");
  EXPECT_EQ(fields[5].second, "en_US");
  EXPECT_EQ(fields[6].second, "stored-token");
}

TEST_F(NetXTest, TestServiceSettingSwitchesFolder) {
  BuildConfig::mutableForTests().testService = true;
  run(NetX::send(postTo(ApiPath::checkVersion)));
  EXPECT_EQ(service.http().lastRequest().path, "/lumetra_test/api/user/checkVersion");
}

TEST_F(NetXTest, AbsoluteUrlIsSentUnchangedWithoutCommonParameters) {
  service.http().route("POST", "/elsewhere/track", FakeReply::text("ok"));
  auto request = std::make_shared<PostRequest>();
  request->_url = service.http().url("/elsewhere/track");
  request->isAbsoluteUrl = true;
  request->isCommonParams = true;
  request->addParam(QStringLiteral("event"), QStringLiteral("open"));
  const auto response = run(NetX::send(request));

  EXPECT_EQ(response.code, 200);
  const auto received = service.http().lastRequest();
  EXPECT_EQ(received.path, "/elsewhere/track");
  EXPECT_EQ(fake_account_service::FakeAccountService::decodeForm(received.body).size(), 1);
}

TEST_F(NetXTest, GetRequestFetchesItsUrlAsItStands) {
  service.http().route("GET", "/sdapi/v1/options", FakeReply::text("plain answer"));
  auto request = std::make_shared<GetRequest>();
  request->_url = service.http().url("/sdapi/v1/options?a=1&b=x%2By");
  const auto response = run(NetX::send<QString>(request));

  EXPECT_EQ(response.code, 200);
  EXPECT_EQ(response.data, "plain answer");
  const auto received = service.http().lastRequest();
  EXPECT_EQ(received.url.query(QUrl::FullyEncoded), "a=1&b=x%2By");
  EXPECT_TRUE(received.body.isEmpty());
}

TEST_F(NetXTest, UpdatedTokenReachesLaterRequests) {
  NetXManager::current().updateToken(std::nullopt);
  EXPECT_EQ(NetXManager::current().commonParams["token"], "stored-token");
  NetXManager::current().updateToken(QStringLiteral("fresh"));
  run(NetX::send(postTo(ApiPath::checkVersion)));
  EXPECT_EQ(service.lastFields(ApiPath::checkVersion).last(), qMakePair(QString("token"), QString("fresh")));
}

TEST_F(NetXTest, TimeOutGives408AndTheRetryToastUnlessQuiet) {
  showWindowWithToasts();
  service.answer(ApiPath::checkVersion, Behaviour::stall);

  const auto quiet = run(NetX::send(postTo(ApiPath::checkVersion, 300), {.netErrorTip = false}));
  EXPECT_EQ(quiet.code, 408);
  EXPECT_FALSE(quiet.data.has_value());
  EXPECT_FALSE(shownToast().has_value());

  const auto loud = run(NetX::send(postTo(ApiPath::checkVersion, 300)));
  EXPECT_EQ(loud.code, 408);
  EXPECT_EQ(shownToast(), I18N::text(l10n::LangKey::net_error_try2));
}

TEST_F(NetXTest, ServerErrorGives500AndTheServerToast) {
  showWindowWithToasts();
  for (const int status : {500, 503, 404}) {
    service.setRawBody(ApiPath::checkVersion, "oops", status);
    const auto response = run(NetX::send(postTo(ApiPath::checkVersion)));
    EXPECT_EQ(response.code, 500) << status;
    EXPECT_FALSE(response.data.has_value());
    EXPECT_EQ(shownToast(), I18N::text(l10n::LangKey::net_error_try4));
  }
}

TEST_F(NetXTest, CancelGivesMinus999AndAWarningNotATimeOut) {
  showWindowWithToasts();
  service.answer(ApiPath::checkVersion, Behaviour::stall);
  auto request = postTo(ApiPath::checkVersion);
  request->cancelToken = std::make_shared<netx_wrapper::NetXCancelToken>();
  netx_wrapper::NetXCancelToken* token = request->cancelToken.get();
  QTimer::singleShot(100, token, [token] { token->cancel(QStringLiteral("user left")); });

  const auto response = run(NetX::send(request));

  EXPECT_EQ(response.code, -999);
  EXPECT_FALSE(shownToast().has_value());
  EXPECT_TRUE(logLines().filter("中断异常：code=").size() == 1) << logLines().join("\n").toStdString();
}

TEST_F(NetXTest, RefusedConnectionKeepsTheErrorsOwnCodeAndLogsIt) {
  service.answer(ApiPath::checkVersion, Behaviour::refuse);
  const auto response = run(NetX::send(postTo(ApiPath::checkVersion)));
  EXPECT_EQ(response.code, netx_wrapper::NetXUnknownError::kNoAnswerCode);
  EXPECT_FALSE(response.data.has_value());
  const QStringList lines = logLines().filter(QStringLiteral("请求异常：code=%1 , msg=").arg(response.code.value()));
  EXPECT_EQ(lines.size(), 1) << logLines().join("\n").toStdString();
}

TEST_F(NetXTest, PasswordAndTokenNeverReachTheLog) {
  auto request = postTo(ApiPath::login);
  request->isCommonParams = false;
  request->addParam(QStringLiteral("password"), QStringLiteral("s3cret+pw"));
  request->addParam(QStringLiteral("token"), QStringLiteral("tok-secret"));
  run(NetX::send(request));
  const QString all = logLines().join("\n");
  EXPECT_FALSE(all.contains("s3cret")) << all.toStdString();
  EXPECT_FALSE(all.contains("tok-secret")) << all.toStdString();
  EXPECT_EQ(service.lastFields(ApiPath::login)[0].second, "s3cret+pw");
}

class NetXDownloadTest : public AccountServiceFixture {
 protected:
  QTemporaryDir dir;
  QString target() const { return dir.filePath("sub/pkg.zip"); }
  // The download's part files ("pkg.zip.part-<process id>-<n>").
  QFileInfoList partFiles() const {
    return QDir(dir.filePath("sub")).entryInfoList({"pkg.zip.part*"}, QDir::Files | QDir::Hidden);
  }
  void writeOld() {
    QDir().mkpath(dir.filePath("sub"));
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
};

TEST_F(NetXDownloadTest, CompleteDownloadLandsUnderTheTargetNameWithProgress) {
  const QByteArray content(200 * 1024, 'z');
  service.http().route("GET", "/files/pkg.zip", FakeReply::bytes(content));
  qint64 lastReceived = 0;
  const auto response =
      run(NetX::download(std::make_shared<DownloadRequest>(service.http().url("/files/pkg.zip"), target()),
                         [&](qint64 received, qint64) { lastReceived = received; }));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->code, 200);
  EXPECT_EQ(readFileBytes(target()), content);
  EXPECT_TRUE(partFiles().isEmpty());
  EXPECT_EQ(lastReceived, content.size());
}

TEST_F(NetXDownloadTest, ErrorAnswerIsAFailureAndKeepsTheOldFile) {
  writeOld();
  service.http().route("GET", "/files/pkg.zip", FakeReply::text("not here", 404));
  const auto response =
      run(NetX::download(std::make_shared<DownloadRequest>(service.http().url("/files/pkg.zip"), target())));
  EXPECT_FALSE(response.has_value());
  EXPECT_EQ(readFileBytes(target()), "old");
  EXPECT_TRUE(partFiles().isEmpty());
}

TEST_F(NetXDownloadTest, StalledDownloadThatIsCancelledLeavesNothingUnderTheTargetName) {
  service.http().route("GET", "/files/pkg.zip",
                       FakeReply::bytes(QByteArray(64 * 1024, 'y')).cutAfter(20000, FakeReply::Kind::headThenStall));
  auto request = std::make_shared<DownloadRequest>(service.http().url("/files/pkg.zip"), target());
  request->cancelToken = std::make_shared<netx_wrapper::NetXCancelToken>();

  auto task = NetX::download(request);
  // Cancel only once part of the body sits in the part file.
  ASSERT_TRUE(base::processEventsUntil([&] { return !partFiles().isEmpty() && partFiles().front().size() > 0; }));
  request->cancelToken->cancel();
  const auto response = run(std::move(task));

  EXPECT_FALSE(response.has_value());
  EXPECT_FALSE(QFile::exists(target()));
  EXPECT_TRUE(partFiles().isEmpty());
}
