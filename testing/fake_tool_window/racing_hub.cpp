// Runs as `lumetra_racing_hub <server name> <start time, ms since the epoch>`: a main window's hub and
// nothing else, for tests of two main windows starting at once. It waits for the start time, so that
// two of them try the name at the same moment, then listens and prints one line: "serving", or
// "refused: <reason>" and exits 1. A serving hub stays until it is killed (or a safety timer ends it).
#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include "app/multi_window/multi_window_hub.h"
#include "foundation/base/window_scope.h"

namespace {
constexpr int kSafetyExitMs = 120000;
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return 2;
  base::WindowScope scope(0);
  multi_window::HubOptions options;
  options.serverName = args.at(0);
  multi_window::MultiWindowHub hub(options);

  const qint64 startAt = args.at(1).toLongLong();
  while (QDateTime::currentMSecsSinceEpoch() < startAt) QThread::usleep(50);
  if (!hub.listen()) {
    std::printf("refused: %s\n", hub.errorString().toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
  }
  std::printf("serving\n");
  std::fflush(stdout);
  QTimer::singleShot(kSafetyExitMs, &app, &QCoreApplication::quit);
  return app.exec();
}
