/*
 * Turns the channel's callback-style invokeMethod into a coroutine. A shared ReplyState is owned
 * both by the result object handed to the channel and by the awaiter in the coroutine frame, so
 * either side may go first. The result stores the answer and resumes a waiting coroutine. The
 * awaiter either finds the answer already there or leaves its handle to be resumed later.
 */
#include "foundation/marlinx/invoke_method_async.h"

#include <coroutine>
#include <memory>
#include <utility>

#include "foundation/marlinx/channel_call_error.h"
#include "native_plugin/client/standard_method_codec.h"

namespace marlinx {
namespace {

// done marks that an answer has arrived. waiter is empty until the coroutine suspends, and again
// after it is resumed or dropped.
struct ReplyState {
  bool done = false;
  native_plugin::MethodReply reply;
  std::coroutine_handle<> waiter;
};

// Finishes the shared state with the one answer and wakes the waiting coroutine, if it still waits.
class ReplyStateResult : public native_plugin::MethodResult {
 public:
  explicit ReplyStateResult(std::shared_ptr<ReplyState> state) : state_(std::move(state)) {}

 protected:
  void onSuccess(const native_plugin::ChannelValue& value) override {
    native_plugin::MethodReply reply;
    reply.kind = native_plugin::MethodReply::Kind::success;
    reply.value = value;
    finish(std::move(reply));
  }
  void onError(const std::string& code, const std::string& message,
               const native_plugin::ChannelValue& details) override {
    native_plugin::MethodReply reply;
    reply.kind = native_plugin::MethodReply::Kind::error;
    reply.errorCode = code;
    reply.errorMessage = message;
    reply.errorDetails = details;
    finish(std::move(reply));
  }
  void onNotImplemented() override { finish(native_plugin::MethodReply{}); }

 private:
  void finish(native_plugin::MethodReply reply) {
    state_->reply = std::move(reply);
    state_->done = true;
    // The handle is taken out before resuming, so the awaiter's destructor, which may run during
    // the resume, and any later finish find nothing to resume twice.
    if (auto waiter = std::exchange(state_->waiter, {})) waiter.resume();
  }
  std::shared_ptr<ReplyState> state_;
};

// Lives in the coroutine's frame while it waits; if the frame is destroyed first (the caller dropped
// the task), it forgets the waiter so a late answer resumes nothing.
class ReplyAwaiter {
 public:
  explicit ReplyAwaiter(std::shared_ptr<ReplyState> state) : state_(std::move(state)) {}
  // The moved-from awaiter is left without state, so its destructor does not clear a waiter that
  // the new awaiter owns.
  ReplyAwaiter(ReplyAwaiter&& other) noexcept : state_(std::move(other.state_)) {}
  ReplyAwaiter& operator=(ReplyAwaiter&&) = delete;
  ~ReplyAwaiter() {
    if (state_) state_->waiter = {};
  }

  // If the channel answered synchronously inside invokeMethod, done is already true and the
  // coroutine never suspends.
  bool await_ready() const noexcept { return state_->done; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
  // The reply is moved out, so it is read once.
  native_plugin::MethodReply await_resume() { return std::move(state_->reply); }

 private:
  std::shared_ptr<ReplyState> state_;
};

}  // namespace

QCoro::Task<native_plugin::ChannelValue> invokeMethodAsync(native_plugin::MethodChannel& channel, std::string method,
                                                           native_plugin::ChannelValue arguments) {
  auto state = std::make_shared<ReplyState>();
  // Kept as a QString for the not-implemented error, which carries the method name as its message.
  const QString methodName = QString::fromStdString(method);
  // The result holds its own reference to the state, so a late answer still has somewhere to land
  // after the task is dropped.
  channel.invokeMethod(method, std::move(arguments), std::make_unique<ReplyStateResult>(state));
  native_plugin::MethodReply reply = co_await ReplyAwaiter(state);
  switch (reply.kind) {
    case native_plugin::MethodReply::Kind::success:
      co_return std::move(reply.value);
    // Only the code and message go into the exception; the error details are not carried.
    case native_plugin::MethodReply::Kind::error:
      throw ChannelCallError(ChannelCallError::Kind::error, QString::fromStdString(reply.errorCode),
                             QString::fromStdString(reply.errorMessage));
    case native_plugin::MethodReply::Kind::notImplemented:
      // Breaking out reaches the throw after the switch, which also covers any kind not listed
      // here.
      break;
  }
  throw ChannelCallError(ChannelCallError::Kind::notImplemented, QString(), methodName);
}

}  // namespace marlinx
