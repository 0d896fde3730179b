/*
 * Records only the first pop result and wakes the single suspended waitForPop coroutine through a
 * queued call on the application object. That call holds the completer alive until it runs;
 * without an application the waiter resumes at once.
 */
#include "foundation/router_wrapper/pop_completer.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace router_wrapper {

void PopCompleter::complete(const Json& result) {
  if (completed_) return;
  completed_ = true;
  result_ = result;
  if (!waiter_) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    resumeWaiter();
    return;
  }
  QMetaObject::invokeMethod(
      app, [self = shared_from_this()] { self->resumeWaiter(); }, Qt::QueuedConnection);
}

void PopCompleter::resumeWaiter() {
  // The handle is cleared before resuming, so it can never be resumed twice.
  if (auto waiter = std::exchange(waiter_, {})) waiter.resume();
}

QCoro::Task<Json> waitForPop(std::shared_ptr<PopCompleter> completer) {
  co_return co_await PopCompleter::Awaiter(std::move(completer));
}

}  // namespace router_wrapper
