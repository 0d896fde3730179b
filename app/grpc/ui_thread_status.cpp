/*
 * Bridges a gRPC completion to a coroutine. The callback posts the status into the shared State on
 * the UI thread and resumes the handle that an Awaiter stored there. Whichever side comes first
 * leaves its part for the other: a status already set makes await_ready true, and a waiter already
 * stored gets resumed.
 */
#include "app/grpc/ui_thread_status.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ps_link {

UiThreadStatus::UiThreadStatus() : state_(std::make_shared<State>()) {}

std::function<void(grpc::Status)> UiThreadStatus::callback(std::shared_ptr<void> keepAlive) const {
  return [state = state_, keepAlive = std::move(keepAlive)](grpc::Status status) {
    postToUiThread([state, keepAlive, status = std::move(status)] {
      state->status = status;
      // A waiter that was destroyed while suspended cleared itself; nothing to resume then.
      if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
    });
  };
}

void UiThreadStatus::Awaiter::await_suspend(std::coroutine_handle<> handle) noexcept {
  suspended_ = true;
  state_->waiter = handle;
}

UiThreadStatus::Awaiter::~Awaiter() {
  // Clearing the handle keeps a later completion from resuming a destroyed frame.
  if (suspended_) state_->waiter = {};
}

void postToUiThread(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace ps_link
