#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include <grpcpp/support/status.h>

namespace ps_link {

// Carries one gRPC completion from the library's threads to the UI thread, where it resumes the
// coroutine awaiting it. gRPC calls back on its own threads; nothing of ours runs there but the
// hand-over.
class UiThreadStatus {
 public:
  UiThreadStatus();

  // The completion to give gRPC. `keepAlive` is held until the completion reached the UI thread, so
  // the call's context and messages outlive the call even when the awaiting coroutine is gone.
  std::function<void(grpc::Status)> callback(std::shared_ptr<void> keepAlive = nullptr) const;

  struct State {
    std::optional<grpc::Status> status;
    std::coroutine_handle<> waiter;
  };

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~Awaiter();
    bool await_ready() const noexcept { return state_->status.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept;
    grpc::Status await_resume() const { return *state_->status; }

   private:
    std::shared_ptr<State> state_;
    // Only the copy that suspended forgets the waiter when it dies with its coroutine frame.
    bool suspended_ = false;
  };

  // Awaited once, on the UI thread.
  Awaiter wait() const { return Awaiter(state_); }

 private:
  std::shared_ptr<State> state_;
};

// Runs `task` on the UI thread soon; safe from any thread. Dropped when the application is gone.
void postToUiThread(std::function<void()> task);

}  // namespace ps_link
