#include <vector>

#include <gtest/gtest.h>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace {
struct Base : event_wrapper::BusEvent {
  int n = 0;
  explicit Base(int v = 0) : n(v) {}
};
struct Derived : Base {
  using Base::Base;
};
struct Other : event_wrapper::BusEvent {};

void drain() { base::runToCompletion(base::delay(5)); }

class EventBusTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
};
}  // namespace

TEST_F(EventBusTest, DeliversQueuedInSendOrderAndSubscriptionOrder) {
  std::vector<QString> seen;
  auto a = event_wrapper::registerGlobalEvent<Base>([&](const Base& e) { seen.push_back(QString("a%1").arg(e.n)); });
  auto b = event_wrapper::registerGlobalEvent<Base>([&](const Base& e) { seen.push_back(QString("b%1").arg(e.n)); });
  event_wrapper::sendEvent(Base(1));
  event_wrapper::sendEvent(Derived(2));
  EXPECT_TRUE(seen.empty());  // never inside sendEvent
  drain();
  EXPECT_EQ(seen, (std::vector<QString>{"a1", "b1", "a2", "b2"}));
}

TEST_F(EventBusTest, MatchesByClassIncludingSubclasses) {
  int bases = 0, deriveds = 0, others = 0;
  auto s1 = event_wrapper::registerGlobalEvent<Base>([&](const Base&) { ++bases; });
  auto s2 = event_wrapper::registerGlobalEvent<Derived>([&](const Derived&) { ++deriveds; });
  auto s3 = event_wrapper::registerGlobalEvent<Other>([&](const Other&) { ++others; });
  event_wrapper::sendEvent(Derived(1));
  event_wrapper::sendEvent(Base(2));
  drain();
  EXPECT_EQ(bases, 2);
  EXPECT_EQ(deriveds, 1);
  EXPECT_EQ(others, 0);
}

TEST_F(EventBusTest, LateSubscribersAndCancelledOnesGetNothing) {
  int late = 0, cancelled = 0, nested = 0;
  auto c = event_wrapper::registerGlobalEvent<Base>([&](const Base&) { ++cancelled; });
  event_wrapper::sendEvent(Base(1));
  auto l = event_wrapper::registerGlobalEvent<Base>([&](const Base&) { ++late; });
  c.cancel();
  drain();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(cancelled, 0);

  // A listener that sends while handling queues behind the current event.
  event_wrapper::Subscription chain = event_wrapper::registerGlobalEvent<Base>([&](const Base& e) {
    if (e.n == 1) event_wrapper::sendEvent(Base(2));
    ++nested;
  });
  event_wrapper::sendEvent(Base(1));
  drain();
  EXPECT_EQ(nested, 2);
  EXPECT_EQ(late, 2);
}

TEST_F(EventBusTest, NullListenerIsSkippedAndCancelOutlivesTheBus) {
  event_wrapper::Subscription kept;
  {
    base::WindowScope window(10);
    kept = event_wrapper::registerGlobalEvent<Base>([](const Base&) {});
    auto none = event_wrapper::registerGlobalEvent<Base>(nullptr);
    event_wrapper::sendEvent(Base(1));
    drain();
  }
  kept.cancel();  // the window's bus is gone; must not touch it
  EXPECT_TRUE(kept.isCancelled());
}
