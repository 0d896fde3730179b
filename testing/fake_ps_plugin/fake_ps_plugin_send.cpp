// Sends one Photoshop event to a running main window, for trying the event server by hand:
//   lumetra_fake_ps_plugin_send <port> <name> [data]
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "foundation/base/async.h"
#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: %s <port> <name> [data]\n", argv[0]);
    return 2;
  }
  bool isPort = false;
  const int port = args[1].toInt(&isPort);
  if (!isPort || port <= 0 || port > 65535) {
    std::fprintf(stderr, "not a port: %s\n", qPrintable(args[1]));
    return 2;
  }
  fake_ps_plugin::FakePsPluginEvents plugin(QStringLiteral("127.0.0.1"), port);
  const fake_ps_plugin::RawEventResult result =
      base::runToCompletion(plugin.send(args[2], args.size() > 3 ? args[3] : QString()), 10000);
  if (!result.ok()) {
    std::fprintf(stderr, "failed (%d): %s\n", static_cast<int>(result.code), qPrintable(result.error));
    return 1;
  }
  std::printf("%d %s\n", result.result, qPrintable(result.msg));
  return 0;
}
