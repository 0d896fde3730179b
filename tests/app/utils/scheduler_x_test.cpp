/*
 * Checks how SchedulerX handles start, an optional first delay, cancel and destruction. A start on
 * a running scheduler keeps the running period and swaps in the new task, and a delayed run takes
 * whatever task is current when it fires. Cancel and destruction stop both the ticks and any
 * pending delayed run. Tasks may cancel or restart their own scheduler while they run. Cases that
 * check that nothing fired use a second scheduler as a witness, so enough time passes for a stray
 * run to show.
 */
#include <gtest/gtest.h>

#include "app/utils/scheduler_x.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_storage.h"
#include "tests/app/utils/qt_printers.h"

namespace {
constexpr int kNever = 600000;  // a period that does not come round during a test

class SchedulerXTest : public ::testing::Test {
 protected:
  // Logging is switched on so that infoLines can see what start and cancel write.
  void SetUp() override { log_wrapper::ConsoleStorage::shared().enabled = true; }
  // Keeps only the info-level messages from the shared storage, in the order they were logged.
  QStringList infoLines() const {
    QStringList lines;
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs())
      if (item.type == log_wrapper::LogItemType::info) lines << item.message;
    return lines;
  }
  base::WindowScope scope;
  SchedulerX scheduler;
};
}  // namespace

TEST_F(SchedulerXTest, RunningTimerKeepsItsFirstPeriodAndTakesTheNewTask) {
  int first = 0, second = 0;
  // The second start replaces the task but not the 10 ms period. The ticks that follow therefore
  // run the second task; had the period become kNever, second would never reach 3.
  scheduler.start([&] { ++first; }, 10);
  scheduler.start([&] { ++second; }, kNever);
  EXPECT_EQ(scheduler.periodMs(), 10);
  EXPECT_TRUE(base::processEventsUntil([&] { return second >= 3; }));
  EXPECT_EQ(first, 0);
}

TEST_F(SchedulerXTest, DelayRunsTheTaskOnceBeforeThePeriod) {
  int runs = 0;
  // A delay of 0 runs the task once soon after start, which the kNever period alone never would.
  // The scheduler is still running afterwards.
  scheduler.start([&] { ++runs; }, kNever, 0);
  EXPECT_TRUE(base::processEventsUntil([&] { return runs == 1; }));
  EXPECT_TRUE(scheduler.isRunning());

  // With a short period the delayed run is followed by the ticks.
  SchedulerX periodic;
  int ticks = 0;
  periodic.start([&] { ++ticks; }, 10, 0);
  EXPECT_TRUE(base::processEventsUntil([&] { return ticks >= 3; }));
  periodic.cancel();
}

TEST_F(SchedulerXTest, DelayedRunTakesTheTaskCurrentWhenItFires) {
  int first = 0, second = 0;
  // The 5 ms delayed run fires only after the task has been replaced, so it counts second and not
  // first.
  scheduler.start([&] { ++first; }, kNever, 5);
  scheduler.start([&] { ++second; }, kNever);
  EXPECT_TRUE(base::processEventsUntil([&] { return second == 1; }));
  EXPECT_EQ(first, 0);
}

TEST_F(SchedulerXTest, CancelStopsTicksAndPendingRunsAndLogs) {
  int runs = 0;
  // Cancelling straight after start, before any event is processed, must stop both the zero delay
  // and the 5 ms ticks.
  scheduler.start([&] { ++runs; }, 5, 0);
  scheduler.cancel();
  EXPECT_FALSE(scheduler.isRunning());
  EXPECT_FALSE(scheduler.hasTask());
  // Give the cancelled timer and the delayed run every chance to fire.
  SchedulerX witness;
  int witnessTicks = 0;
  witness.start([&] { ++witnessTicks; }, 5);
  EXPECT_TRUE(base::processEventsUntil([&] { return witnessTicks >= 5; }));
  witness.cancel();
  EXPECT_EQ(runs, 0);
  // The first two info lines are the start message and then the cancel message.
  EXPECT_EQ(infoLines().mid(0, 2), (QStringList{"开始任务调度！", "取消任务调度！"}));
}

TEST_F(SchedulerXTest, TaskMayCancelOrRestartItsSchedulerWhileRunning) {
  int runs = 0;
  scheduler.start(
      [&] {
        ++runs;
        // A cancel from inside the task must leave the scheduler stopped once the run returns.
        scheduler.cancel();
      },
      5);
  EXPECT_TRUE(base::processEventsUntil([&] { return runs == 1 && !scheduler.isRunning(); }));

  int restarted = 0;
  // Each run restarts the scheduler from inside itself. The new task is taken but the running 5 ms
  // period stays, so restarted keeps growing even though the new period is kNever.
  scheduler.start([&] { scheduler.start([&] { ++restarted; }, kNever); }, 5);
  EXPECT_TRUE(base::processEventsUntil([&] { return restarted >= 2; }));
  EXPECT_EQ(scheduler.periodMs(), 5);
}

TEST_F(SchedulerXTest, DestroyedSchedulerRunsNothingMore) {
  int runs = 0;
  {
    SchedulerX shortLived;
    // Leaving this scope destroys the scheduler before its zero delay can fire.
    shortLived.start([&] { ++runs; }, 5, 0);
  }
  SchedulerX witness;
  int witnessTicks = 0;
  witness.start([&] { ++witnessTicks; }, 5);
  EXPECT_TRUE(base::processEventsUntil([&] { return witnessTicks >= 5; }));
  EXPECT_EQ(runs, 0);
}

// A poll that was cancelled and started again must wait for its own first run: the delayed run of the
// cancelled schedule would otherwise fire the new task early.
TEST_F(SchedulerXTest, ACancelledDelayedRunDoesNotFireTheNextSchedulesTask) {
  int early = 0;
  scheduler.start([] {}, kNever, 20);
  scheduler.cancel();
  // This schedule's delay is kNever, so any run of it could only come from the cancelled 20 ms
  // delay.
  scheduler.start([&] { ++early; }, kNever, kNever);
  SchedulerX witness;
  int witnessTicks = 0;
  witness.start([&] { ++witnessTicks; }, 10);
  // Eight 10 ms witness ticks outlast the cancelled 20 ms delay.
  EXPECT_TRUE(base::processEventsUntil([&] { return witnessTicks >= 8; }));
  witness.cancel();
  EXPECT_EQ(early, 0);
}
