#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>
#include <QSocketNotifier>

namespace ui_stall {

// The longest time the UI thread's event loop could not answer while an action ran.
//
// A helper thread keeps one ping in flight to the UI thread at a time and records how long each took to
// be answered. The ping comes from outside the event loop, over a socket the loop polls, as a click or a
// key press comes from the window system; so the longest wait is the longest time a designer's input
// would have gone unanswered: it covers work done inside one event, a run of events handled back to
// back, and work done before the loop was entered at all. A ping posted as a Qt event reads lower than
// input does: it is delivered among the events the window posts itself, between the slices of work
// that outside input waits behind (a strip built a slice per turn read 4 ms that way, 12 ms over the
// socket, and 11 ms in the running program). Timing the dispatcher's busy stretches (awake to
// aboutToBlock) would overstate a loop that stays awake only because short events keep arriving, and
// would miss work done outside the dispatcher's notice.
class StallMeter : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  StallMeter() = default;
  ~StallMeter() override;

  // The longest stall in milliseconds while `action` ran on the UI thread.
  double measure(const std::function<void()>& action);

  // Told from the helper thread about twice a second while a measure runs: the longest stall so far
  // and how long the UI thread has been busy now (both in ms), so a stopped run can still say which.
  std::function<void(double longestMs, double currentMs)> onProgress;

  // When above zero: each time the UI thread leaves a ping unanswered this long, its stack is printed
  // to stderr, so a long stall says where it is.
  int traceAfterMs = 0;

 private:
  void start();
  double stop();
  void pingLoop();
  // On the UI thread: the ping has arrived.
  void answer();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool delivered_ = true;
  std::atomic<bool> finished_ = false;
  Clock::duration longest_{};
  Clock::time_point sent_{};
  std::thread thread_;
  // The helper thread writes a byte to the second end; the notifier on the first wakes the UI thread.
  int ends_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ui_stall
