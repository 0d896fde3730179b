/*
 * Tests the coroutine helpers in base. runToCompletion returns a task's value, rethrows its error
 * and throws DeadlineExceeded at a deadline. launch runs an unawaited task and passes its failure
 * text to the error sink. A Lifetime's guard turns false once the Lifetime is destroyed. Each
 * WindowScope keeps its own slots and becomes current while it lives.
 */
#include <gtest/gtest.h>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"

namespace {
QCoro::Task<int> answerLater(int value, int ms) {
  co_await base::delay(ms);
  co_return value;
}

// It throws only after one suspension, so the error travels inside the task and not out of the
// call that creates it.
QCoro::Task<void> failLater() {
  co_await base::delay(1);
  throw std::runtime_error("boom");
}

// Sleeps 60 seconds, far past the deadline the test gives, so only the deadline can end it.
QCoro::Task<void> neverEnds() { co_await base::delay(60000); }

QString gReported;
void captureSink(const QString& text) { gReported = text; }

// The guard is taken by value. After the delay, a false guard means its Lifetime is gone, so the
// flag is left alone.
QCoro::Task<void> flagAfter(bool* flag, base::LifetimeGuard guard) {
  co_await base::delay(5);
  if (!guard) co_return;
  *flag = true;
}
}  // namespace

TEST(RunToCompletion, AnswersTheTaskValueAndRethrowsItsError) {
  EXPECT_EQ(base::runToCompletion(answerLater(7, 5)), 7);
  EXPECT_THROW(base::runToCompletion(failLater()), std::runtime_error);
}

TEST(RunToCompletion, StopsAtTheDeadline) {
  EXPECT_THROW(base::runToCompletion(neverEnds(), 20), base::DeadlineExceeded);
}

TEST(Launch, ReportsTheExceptionOfAnUnawaitedTask) {
  base::setErrorSink(&captureSink);
  gReported.clear();
  base::launch(failLater(), "background job");
  EXPECT_TRUE(base::processEventsUntil([] { return !gReported.isEmpty(); }));
  // The sink gets the launch label, then " failed: ", then the exception's text.
  EXPECT_EQ(gReported, "background job failed: boom");
  base::setErrorSink(nullptr);
}

TEST(Lifetime, GuardTellsACoroutineItsOwnerHasGone) {
  bool flag = false;
  {
    base::Lifetime life;
    base::launch(flagAfter(&flag, life.guard()), "guarded");
  }
  // Waits 20 ms, longer than flagAfter's 5 ms delay, so the coroutine has checked its guard before
  // the flag is read.
  base::runToCompletion(base::delay(20));
  EXPECT_FALSE(flag);

  base::Lifetime life;
  base::launch(flagAfter(&flag, life.guard()), "guarded");
  base::runToCompletion(base::delay(20));
  EXPECT_TRUE(flag);
}

TEST(WindowScope, SlotsArePerScopeAndDieWithIt) {
  struct Counter {
    int n = 0;
  };
  base::WindowScope a(0);
  a.slot<Counter>().n = 5;
  {
    base::WindowScope b(10);
    EXPECT_EQ(&base::WindowScope::current(), &b);
    // A fresh Counter with n 0 shows that b does not share a's slot.
    EXPECT_EQ(b.slot<Counter>().n, 0);
  }
  EXPECT_EQ(&base::WindowScope::current(), &a);
  EXPECT_EQ(a.slot<Counter>().n, 5);
}
