#include "foundation/base/async.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "foundation/base/window_scope.h"

namespace base {
namespace {
QCoro::Task<void> awaitAndReport(QCoro::Task<void> task, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    reportError(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(e.what())));
  } catch (...) {
    reportError(QStringLiteral("%1 failed with an unknown error").arg(what));
  }
}
}  // namespace

void launch(QCoro::Task<void>&& task, const QString& what) { awaitAndReport(std::move(task), what); }

QCoro::Task<void> delay(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

QCoro::Task<bool> lockWithin(QLockFile& lock, int waitMs, int retryMs) {
  QElapsedTimer clock;
  clock.start();
  while (!lock.tryLock(0)) {
    if (lock.error() != QLockFile::LockFailedError || clock.elapsed() >= waitMs) co_return false;
    co_await delay(retryMs);
  }
  co_return true;
}

bool processEventsUntil(const std::function<bool()>& pred, int deadlineMs) {
  if (pred()) return true;
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (pred() || clock.elapsed() > deadlineMs) loop.quit();
  });
  poll.start();
  loop.exec();
  return pred();
}

}  // namespace base
