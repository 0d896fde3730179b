#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QCoroTask>
#include <QCoroTimer>
#include <QEventLoop>
#include <QLockFile>
#include <QString>
#include <QTimer>

namespace base {

// Starts a task nobody awaits. An un-awaited QCoro task drops its exception silently, so this
// awaits it in a wrapper that reports the exception with `what` as context.
void launch(QCoro::Task<void>&& task, const QString& what);

// Non-QObject owners (blocs' handler coroutines, records held by value) check this after each
// co_await: the owner ends the lifetime when it closes or dies, and the guard outlives it.
class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  explicit operator bool() const { return alive_ && *alive_; }
  bool isAlive() const { return static_cast<bool>(*this); }

 private:
  friend class Lifetime;
  explicit LifetimeGuard(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
  std::shared_ptr<const bool> alive_;
};

class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<bool>(true)) {}
  ~Lifetime() { end(); }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  LifetimeGuard guard() const { return LifetimeGuard(alive_); }
  void end() { *alive_ = false; }
  bool isAlive() const { return *alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

// Awaits `ms` milliseconds on the window's event loop.
QCoro::Task<void> delay(int ms);

// Takes `lock`, trying again every `retryMs` while another process holds it, for at most `waitMs`.
// QLockFile::tryLock(timeout) sleeps the calling thread; this waits on the event loop instead, so a
// window whose neighbour holds a shared file a while keeps drawing. False at once on an error other
// than "held by another" (no folder, no permission).
QCoro::Task<bool> lockWithin(QLockFile& lock, int waitMs, int retryMs = 10);

class DeadlineExceeded : public std::runtime_error {
 public:
  explicit DeadlineExceeded(int ms) : std::runtime_error("task did not finish within " + std::to_string(ms) + " ms") {}
};

namespace detail {
template <class T>
struct RunState {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool done = false;
  QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      state->value = true;
    } else {
      state->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  if (state->loop) state->loop->quit();
}
}  // namespace detail

// Drives a task to completion on a nested event loop (tests and the few synchronous edges).
// Throws DeadlineExceeded when it has not finished after `deadlineMs`, and rethrows the task's error.
template <class T>
T runToCompletion(QCoro::Task<T>&& task, int deadlineMs = 10000) {
  auto state = std::make_shared<detail::RunState<T>>();
  QEventLoop loop;
  state->loop = &loop;
  auto driver = detail::driveTask<T>(std::move(task), state);
  if (!state->done) {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(deadlineMs);
    loop.exec();
  }
  state->loop = nullptr;
  if (!state->done) throw DeadlineExceeded(deadlineMs);
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

// Runs the event loop until `pred` holds or `deadlineMs` passes; answers whether it held.
bool processEventsUntil(const std::function<bool()>& pred, int deadlineMs = 5000);

}  // namespace base
