#include "bench/ui_stall/stall_meter.h"

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>

namespace ui_stall {

namespace {
// The gap between a delivered ping and the next: short beside the 50 ms goal, long enough that the
// pings themselves do not keep the UI thread busy.
constexpr std::chrono::milliseconds kPingGap{1};
constexpr std::chrono::milliseconds kProgressPeriod{500};

// The UI thread, told to print where it is when it has not answered a ping for a while (`--trace`).
pthread_t gUiThread;

void printUiStack(int) {
  static const char kMark[] = "UI thread stack:\n";
  void* frames[64];
  const int depth = backtrace(frames, 64);
  if (write(STDERR_FILENO, kMark, sizeof kMark - 1) < 0) return;
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

double ms(StallMeter::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

double StallMeter::measure(const std::function<void()>& action) {
  start();
  action();
  return stop();
}

void StallMeter::start() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    delivered_ = true;
    longest_ = {};
  }
  finished_ = false;
  if (traceAfterMs > 0) {
    gUiThread = pthread_self();
    // Loaded once here: backtrace's first call may allocate, which a signal handler must not.
    void* frame = nullptr;
    backtrace(&frame, 1);
    std::signal(SIGUSR2, printUiStack);
  }
  thread_ = std::thread([this] { pingLoop(); });
}

double StallMeter::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // A ping still on its way is delivered here and counts: the action may have ended in a long stretch.
  while (!finished_) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  thread_.join();
  std::lock_guard lock(mutex_);
  return ms(longest_);
}

void StallMeter::pingLoop() {
  std::unique_lock lock(mutex_);
  Clock::time_point lastReport = Clock::now();
  const auto report = [&](Clock::time_point posted) {
    const Clock::time_point now = Clock::now();
    if (!onProgress || now - lastReport < kProgressPeriod) return;
    lastReport = now;
    const Clock::duration current = delivered_ ? Clock::duration{} : now - posted;
    onProgress(ms(std::max(longest_, current)), ms(current));
  };
  while (!stopping_) {
    delivered_ = false;
    const Clock::time_point posted = Clock::now();
    lock.unlock();
    QMetaObject::invokeMethod(
        this,
        [this, posted] {
          std::lock_guard inner(mutex_);
          longest_ = std::max(longest_, Clock::now() - posted);
          delivered_ = true;
          changed_.notify_all();
        },
        Qt::QueuedConnection);
    lock.lock();
    if (traceAfterMs > 0) {
      while (!changed_.wait_for(lock, std::chrono::milliseconds(traceAfterMs), [this] { return delivered_; }))
        pthread_kill(gUiThread, SIGUSR2);
    }
    while (!changed_.wait_for(lock, kProgressPeriod, [this] { return delivered_; })) report(posted);
    changed_.wait_for(lock, kPingGap, [this] { return stopping_; });
    report(posted);
  }
  finished_ = true;
}

}  // namespace ui_stall
