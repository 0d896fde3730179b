#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QTimer>

// One repeating task of a window. Starting again only swaps the task: a running timer keeps the
// period it was started with.
class SchedulerX {
 public:
  SchedulerX();
  ~SchedulerX();
  SchedulerX(const SchedulerX&) = delete;
  SchedulerX& operator=(const SchedulerX&) = delete;

  // With delayMs, the task current at that moment also runs once after the delay.
  void start(std::function<void()> task, int periodMs, std::optional<int> delayMs = std::nullopt);
  void cancel();

  bool hasTask() const { return static_cast<bool>(task_); }
  bool isRunning() const { return timer_ != nullptr; }
  // The period of the running timer, or none.
  std::optional<int> periodMs() const;

 private:
  void runCurrentTask();

  std::function<void()> task_;
  std::unique_ptr<QTimer> timer_;
  // Context of the delayed runs, so that none fires into a destroyed scheduler.
  std::unique_ptr<QObject> anchor_;
  // Moves on with each cancel: a delayed run started before it belongs to a schedule that has ended and
  // must not run the task of a later start.
  quint64 schedule_ = 0;
};
