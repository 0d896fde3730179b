// Runs the stand-in WebUI on its own for local sessions:
// `fake_sd_webui [--port N] [--no-controlnet] [--delay-first PATH=MS] [--record-bodies DIR]`.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTimer>

#include "testing/fake_sd_webui/fake_sd_webui.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                      QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption noControlNet(QStringLiteral("no-controlnet"),
                                        QStringLiteral("Behave as a WebUI without the ControlNet extension."));
  const QCommandLineOption delayFirst(
      QStringLiteral("delay-first"),
      QStringLiteral("Answer the first request to PATH only after MS milliseconds (a generation on its way)."),
      QStringLiteral("PATH=MS"));
  const QCommandLineOption recordBodies(
      QStringLiteral("record-bodies"),
      QStringLiteral("Write the body of each request that has one to DIR, as <n>.body for the n-th "
                     "request line, counted from 0."),
      QStringLiteral("DIR"));
  parser.addOption(portOption);
  parser.addOption(noControlNet);
  parser.addOption(delayFirst);
  parser.addOption(recordBodies);
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "fake_sd_webui: bad port %s\n", qPrintable(parser.value(portOption)));
    return 2;
  }
  fake_sd_webui::FakeSdWebUi webUi;
  webUi.setControlNetInstalled(!parser.isSet(noControlNet));
  for (const QString& delay : parser.values(delayFirst)) {
    const qsizetype split = delay.lastIndexOf(QLatin1Char('='));
    bool msOk = false;
    const int ms = split > 0 ? delay.mid(split + 1).toInt(&msOk) : 0;
    if (!msOk || ms < 0) {
      std::fprintf(stderr, "fake_sd_webui: --delay-first wants PATH=MS, not %s\n", qPrintable(delay));
      return 2;
    }
    webUi.setFault(delay.left(split), fake_sd_webui::Fault::Delay, ms, 1);
  }
  const QString bodyFolder = parser.value(recordBodies);
  if (!bodyFolder.isEmpty() && !QDir().mkpath(bodyFolder)) {
    std::fprintf(stderr, "fake_sd_webui: cannot make %s\n", qPrintable(bodyFolder));
    return 2;
  }

  if (!webUi.start(static_cast<quint16>(port))) {
    std::fprintf(stderr, "fake_sd_webui: cannot listen on port %u\n", port);
    return 1;
  }
  std::printf("%s\n", qPrintable(webUi.baseUrl()));
  std::fflush(stdout);

  // A session (or an end-to-end test) reads from the output what it was asked, one line a request,
  // and from the body folder what each request carried. The body is written before its line, so a
  // reader that has seen the line finds the file whole.
  QTimer requestWatch;
  std::size_t reported = 0;
  QObject::connect(&requestWatch, &QTimer::timeout, &app, [&] {
    const std::vector<fake_sd_webui::Recorded> requests = webUi.requests();
    for (; reported < requests.size(); ++reported) {
      const fake_sd_webui::Recorded& r = requests[reported];
      if (!bodyFolder.isEmpty() && !r.body.isEmpty()) {
        QSaveFile file(QDir(bodyFolder).filePath(QStringLiteral("%1.body").arg(reported)));
        if (!file.open(QIODevice::WriteOnly) || file.write(r.body) != r.body.size() || !file.commit()) {
          std::fprintf(stderr, "fake_sd_webui: cannot record body %zu\n", reported);
        }
      }
      std::printf("request %s %s -> %d\n", qPrintable(r.method), qPrintable(r.path), r.status);
      std::fflush(stdout);
    }
  });
  requestWatch.start(100);
  return app.exec();
}
