// Runs the stand-in WebUI on its own for local sessions: `fake_sd_webui [--port N] [--no-controlnet]`.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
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
  parser.addOption(portOption);
  parser.addOption(noControlNet);
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    std::fprintf(stderr, "fake_sd_webui: bad port %s\n", qPrintable(parser.value(portOption)));
    return 2;
  }
  fake_sd_webui::FakeSdWebUi webUi;
  webUi.setControlNetInstalled(!parser.isSet(noControlNet));
  if (!webUi.start(static_cast<quint16>(port))) {
    std::fprintf(stderr, "fake_sd_webui: cannot listen on port %u\n", port);
    return 1;
  }
  std::printf("%s\n", qPrintable(webUi.baseUrl()));
  std::fflush(stdout);

  // A session (or an end-to-end test) reads from the output what it was asked, one line a request.
  QTimer requestWatch;
  std::size_t reported = 0;
  QObject::connect(&requestWatch, &QTimer::timeout, &app, [&] {
    const std::vector<fake_sd_webui::Recorded> requests = webUi.requests();
    for (; reported < requests.size(); ++reported) {
      const fake_sd_webui::Recorded& r = requests[reported];
      std::printf("request %s %s -> %d\n", qPrintable(r.method), qPrintable(r.path), r.status);
      std::fflush(stdout);
    }
  });
  requestWatch.start(100);
  return app.exec();
}
