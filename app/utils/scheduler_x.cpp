#include "app/utils/scheduler_x.h"

#include "foundation/log_wrapper/log_x.h"

SchedulerX::SchedulerX() : anchor_(std::make_unique<QObject>()) {}

SchedulerX::~SchedulerX() = default;

void SchedulerX::start(std::function<void()> task, int periodMs, std::optional<int> delayMs) {
  LogX::i(QStringLiteral("开始任务调度！"));
  task_ = std::move(task);
  if (delayMs) {
    QTimer::singleShot(std::max(0, *delayMs), anchor_.get(), [this, schedule = schedule_] {
      if (schedule == schedule_) runCurrentTask();
    });
  }
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(periodMs);
    QObject::connect(timer_.get(), &QTimer::timeout, anchor_.get(), [this] { runCurrentTask(); });
    timer_->start();
  }
}

void SchedulerX::cancel() {
  if (timer_) {
    timer_->stop();
    // A task may cancel its own scheduler from inside a tick; the timer must outlive that tick.
    timer_.release()->deleteLater();
  }
  task_ = nullptr;
  ++schedule_;
  LogX::i(QStringLiteral("取消任务调度！"));
}

std::optional<int> SchedulerX::periodMs() const {
  if (!timer_) return std::nullopt;
  return timer_->interval();
}

void SchedulerX::runCurrentTask() {
  // A copy: the task may start or cancel this scheduler, which replaces task_ while it runs.
  auto task = task_;
  if (task) task();
}
