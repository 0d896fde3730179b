#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QObject>

namespace ui_stall {

// The longest time the UI thread's event loop could not answer while an action ran.
//
// A helper thread keeps one ping posted to the UI thread at a time and records how long each took to
// be delivered. A click or a key press waits in the same queue, so the longest delivery delay is the
// longest time a designer's input would have gone unanswered: it covers work done inside one event, a
// run of queued events handled back to back, and work done before the loop was entered at all. Timing
// the dispatcher's busy stretches (awake to aboutToBlock) would overstate a loop that stays awake only
// because short events keep arriving, and would miss work done outside the dispatcher's notice.
class StallMeter : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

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

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool delivered_ = true;
  std::atomic<bool> finished_ = false;
  Clock::duration longest_{};
  std::thread thread_;
};

}  // namespace ui_stall
