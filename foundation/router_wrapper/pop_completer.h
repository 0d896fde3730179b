#pragma once

#include <coroutine>
#include <memory>

#include <QCoroTask>

#include "foundation/base/json.h"

namespace router_wrapper {

// The result a route leaves with, shared by the route and the push that waits for it. It outlives
// both, so a push still completes when its navigator is already gone.
class PopCompleter : public std::enable_shared_from_this<PopCompleter> {
 public:
  bool isCompleted() const { return completed_; }
  const Json& result() const { return result_; }

  // Only the first completion counts. The waiter resumes from the event loop, never inside the
  // navigator call (or destructor) that completed it.
  void complete(const Json& result);

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<PopCompleter> completer) : completer_(std::move(completer)) {}
    bool await_ready() const noexcept { return completer_->completed_; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { completer_->waiter_ = waiter; }
    Json await_resume() const { return completer_->result_; }

   private:
    std::shared_ptr<PopCompleter> completer_;
  };

 private:
  void resumeWaiter();

  bool completed_ = false;
  Json result_;
  std::coroutine_handle<> waiter_;
};

// Completes with the result the route is popped with (null when it goes without one).
QCoro::Task<Json> waitForPop(std::shared_ptr<PopCompleter> completer);

}  // namespace router_wrapper
