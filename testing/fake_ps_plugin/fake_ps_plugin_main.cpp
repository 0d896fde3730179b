// A stand-in Photoshop with the Lumetra plug-in, for running Lumetra locally without Photoshop:
//   fake_ps_plugin [--jsx-port 61201] [--event-port 61203] [--no-document]
// Serves the JSX commands on 127.0.0.1 with a 1024 x 768 document and a 512 x 512 selection. Lines on
// standard input drive it:
//   selection [data] | focus [data]   send that Photoshop event to the main window
//   open | close                      open or close the document
//   quit
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include "foundation/base/async.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"

namespace {

QCoro::Task<void> sendEvent(fake_ps_plugin::FakePsPluginEvents* events, QString name, QString data) {
  const fake_ps_plugin::RawEventResult result = co_await events->send(name, data);
  if (result.ok()) {
    std::printf("%s -> %d %s\n", qPrintable(name), result.result, qPrintable(result.msg));
  } else {
    std::printf("%s failed: %s\n", qPrintable(name), qPrintable(result.error));
  }
  std::fflush(stdout);
}

quint16 portOption(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  const uint port = parser.value(name).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) {
    std::fprintf(stderr, "not a port: %s\n", qPrintable(parser.value(name)));
    std::exit(2);
  }
  return static_cast<quint16>(port);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({QStringLiteral("jsx-port"), QStringLiteral("Port of the JSX command service."),
                    QStringLiteral("port"), QStringLiteral("61201")});
  parser.addOption({QStringLiteral("event-port"), QStringLiteral("Port of Lumetra's event server."),
                    QStringLiteral("port"), QStringLiteral("61203")});
  parser.addOption({QStringLiteral("no-document"), QStringLiteral("Start without an open document.")});
  parser.process(app);

  fake_ps_plugin::FakeDocument document;
  document.open = !parser.isSet(QStringLiteral("no-document"));
  fake_ps_plugin::FakeJsxPlugin plugin(portOption(parser, QStringLiteral("jsx-port")));
  plugin.setDocument(document);
  if (!plugin.start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(QStringLiteral("jsx-port"))));
    return 1;
  }
  fake_ps_plugin::FakePsPluginEvents events(QStringLiteral("127.0.0.1"),
                                            portOption(parser, QStringLiteral("event-port")));
  std::printf("serving JSX commands on 127.0.0.1:%u\n", plugin.port());
  std::fflush(stdout);

  // A session (or an end-to-end test) reads from the output where each result went.
  QTimer placedWatch;
  std::size_t reported = 0;
  QObject::connect(&placedWatch, &QTimer::timeout, &app, [&] {
    const std::vector<QRect> placed = plugin.placements();
    for (; reported < placed.size(); ++reported) {
      const QRect& r = placed[reported];
      std::printf("pushImage placed at %d,%d size %dx%d\n", r.x(), r.y(), r.width(), r.height());
      std::fflush(stdout);
    }
  });
  placedWatch.start(100);

  QTextStream input(stdin);
  QSocketNotifier notifier(0, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    const QString line = input.readLine();
    if (line.isNull()) {  // end of input: keep serving, stop listening to it
      notifier.setEnabled(false);
      return;
    }
    const QString word = line.section(u' ', 0, 0).trimmed();
    const QString rest = line.section(u' ', 1).trimmed();
    if (word == QLatin1String("selection") || word == QLatin1String("focus")) {
      base::launch(sendEvent(&events, word, rest), QStringLiteral("fake plug-in event"));
    } else if (word == QLatin1String("open") || word == QLatin1String("close")) {
      document.open = word == QLatin1String("open");
      plugin.setDocument(document);
    } else if (word == QLatin1String("quit")) {
      app.quit();
    } else if (!word.isEmpty()) {
      std::printf("commands: selection [data] | focus [data] | open | close | quit\n");
      std::fflush(stdout);
    }
  });
  return app.exec();
}
