#include "bench/ui_stall/stall_meter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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
  if (ends_[0] < 0) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) != 0) qFatal("stall meter: no socket pair");
    ::fcntl(ends_[0], F_SETFL, ::fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(ends_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { answer(); });
  }
  thread_ = std::thread([this] { pingLoop(); });
}

StallMeter::~StallMeter() {
  notifier_.reset();
  for (int& end : ends_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void StallMeter::answer() {
  char bytes[16];
  while (::read(ends_[0], bytes, sizeof bytes) > 0) {
  }
  std::lock_guard lock(mutex_);
  if (delivered_) return;
  longest_ = std::max(longest_, Clock::now() - sent_);
  delivered_ = true;
  changed_.notify_all();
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
    sent_ = posted;
    lock.unlock();
    const char ping = 'p';
    while (::write(ends_[1], &ping, 1) < 0 && errno == EINTR) {
    }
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
