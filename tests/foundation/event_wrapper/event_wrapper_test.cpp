/*
 * Checks the global event bus. sendEvent only queues; a drained loop then delivers each event, in
 * send order, to every listener registered for its class or a base of it, in subscription order.
 * The set of listeners is fixed when an event is sent, and a cancel before delivery wins. A
 * listener may send further events, which queue behind the current one. A listener that throws is
 * logged while the rest still run.
 */
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/console.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
// Derived inherits from Base so the tests can check that a Base listener also receives Derived
// events; Other shares no class with either.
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
  // The Derived event reaches both the Base and Derived listeners and the Base event only the Base
  // one, giving bases 2 and deriveds 1.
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
  // Registered after the send, so the test expects it to miss that queued event.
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
  // Base(1) runs chain, which queues Base(2), so chain runs twice; l, still registered, sees both
  // events too, which makes late 2.
  EXPECT_EQ(nested, 2);
  EXPECT_EQ(late, 2);
}

TEST_F(EventBusTest, NullListenerIsSkippedAndCancelOutlivesTheBus) {
  event_wrapper::Subscription kept;
  {
    base::WindowScope window(10);
    kept = event_wrapper::registerGlobalEvent<Base>([](const Base&) {});
    // A null callback is accepted and must be skipped at delivery rather than called.
    auto none = event_wrapper::registerGlobalEvent<Base>(nullptr);
    event_wrapper::sendEvent(Base(1));
    drain();
  }
  kept.cancel();  // the window's bus is gone; must not touch it
  EXPECT_TRUE(kept.isCancelled());
}

TEST_F(EventBusTest, AThrowingListenerIsLoggedAndTheOthersStillRun) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    QString logged;
  };
  const std::vector<Case> cases = {
      {"std exception", [] { throw std::runtime_error("listener broke"); }, "event listener failed: listener broke"},
      {"anything else", [] { throw 42; }, "event listener failed with an unknown error"},
  };
  LogX::setPlatformOutput(false);
  log_wrapper::ConsoleStorage::shared().enabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> seen;
    auto first = event_wrapper::registerGlobalEvent<Base>([&](const Base& e) {
      seen.push_back(QString("first%1").arg(e.n));
      // Only the first event throws; the expected sequence shows that second1 still runs after the
      // failure and that event 2 reaches both listeners.
      if (e.n == 1) c.fail();
    });
    auto second =
        event_wrapper::registerGlobalEvent<Base>([&](const Base& e) { seen.push_back(QString("second%1").arg(e.n)); });
    event_wrapper::sendEvent(Base(1));
    event_wrapper::sendEvent(Base(2));
    drain();
    EXPECT_EQ(seen, (std::vector<QString>{"first1", "second1", "first2", "second2"}));
    const auto& logs = log_wrapper::ConsoleStorage::shared().logs();
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_EQ(logs.back().message, c.logged);
    EXPECT_EQ(logs.back().type, log_wrapper::LogItemType::error);
    // Cancelled before the next case, so these listeners, which capture this iteration's locals,
    // do not also receive the next case's events.
    first.cancel();
    second.cancel();
  }
}
