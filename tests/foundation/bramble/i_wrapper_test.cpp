/*
 * Checks how IWrapper tracks the bus subscriptions made through registerEvent. Each one is filed
 * under its event's kTypeName, with classes kept in order of first registration.
 * unregisterAllEvents or release cancel them all and empty the record. Events go through the
 * shared bus and arrive later, so every test drains the loop before checking counts.
 */
#include <gtest/gtest.h>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/bramble/i_wrapper.h"

namespace {
struct Ping : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "Ping";
};
struct Pong : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "Pong";
};

// Runs the event loop for 5 ms so queued bus deliveries have happened before a check.
void drainBus() { base::runToCompletion(base::delay(5)); }

class IWrapperTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
};
}  // namespace

TEST_F(IWrapperTest, RecordsEverySubscriptionUnderItsClassInOrder) {
  bramble::IWrapper wrapper;
  auto first = wrapper.registerEvent<Ping>([](const Ping&) {});
  wrapper.registerEvent<Pong>([](const Pong&) {});
  auto second = wrapper.registerEvent<Ping>([](const Ping&) {});

  const auto& map = wrapper.subscriptions();
  // Two classes rather than three entries: both Ping subscriptions share one entry, whose list
  // holds them in registration order.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].first, "Ping");
  EXPECT_EQ(map[0].second.size(), 2u);
  EXPECT_EQ(map[1].first, "Pong");
  EXPECT_FALSE(first.isCancelled());
  EXPECT_FALSE(second.isCancelled());
}

TEST_F(IWrapperTest, UnregisterAllEventsCancelsBothSubscriptionsOfOneClass) {
  bramble::IWrapper wrapper;
  int pings = 0, pongs = 0;
  auto first = wrapper.registerEvent<Ping>([&](const Ping&) { ++pings; });
  auto second = wrapper.registerEvent<Ping>([&](const Ping&) { ++pings; });
  wrapper.registerEvent<Pong>([&](const Pong&) { ++pongs; });

  event_wrapper::sendEvent(Ping());
  drainBus();
  ASSERT_EQ(pings, 2);

  // Sent before the cancel, delivered after it: still nothing may run.
  event_wrapper::sendEvent(Ping());
  event_wrapper::sendEvent(Pong());
  wrapper.unregisterAllEvents();
  drainBus();
  EXPECT_EQ(pings, 2);
  EXPECT_EQ(pongs, 0);
  EXPECT_TRUE(first.isCancelled());
  EXPECT_TRUE(second.isCancelled());
  EXPECT_TRUE(wrapper.subscriptions().empty());

  // The wrapper stays usable after a release.
  wrapper.registerEvent<Ping>([&](const Ping&) { ++pings; });
  wrapper.release();
  event_wrapper::sendEvent(Ping());
  drainBus();
  EXPECT_EQ(pings, 2);
}

TEST_F(IWrapperTest, ListenersOfADestroyedOwnerNeverRun) {
  // The listener captures its owner; an owner that forgot release() must not be reached after it died.
  struct Owner : bramble::IWrapper {
    int hits = 0;
  };
  int delivered = 0;
  auto owner = std::make_unique<Owner>();
  owner->registerEvent<Ping>([o = owner.get(), &delivered](const Ping&) {
    ++delivered;
    ++o->hits;
  });
  event_wrapper::sendEvent(Ping());
  // Destroying the owner between send and delivery must stop its listener; otherwise the lambda
  // would reach a freed Owner through o.
  owner.reset();
  drainBus();
  EXPECT_EQ(delivered, 0);
}

TEST_F(IWrapperTest, ACopyOwnsNoneOfTheOriginalsSubscriptions) {
  bramble::IWrapper original;
  int pings = 0;
  original.registerEvent<Ping>([&](const Ping&) { ++pings; });
  {
    // Copying the wrapper copies no subscriptions, so the copy's destructor has nothing of the
    // original's to cancel and the Ping still arrives once.
    bramble::IWrapper copy(original);
    EXPECT_TRUE(copy.subscriptions().empty());
  }  // destroying the copy must not cancel the original's listener
  event_wrapper::sendEvent(Ping());
  drainBus();
  EXPECT_EQ(pings, 1);
}
