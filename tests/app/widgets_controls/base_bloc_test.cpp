/*
 * Checks that a BaseBloc subclass refreshes on every WindowResizedEvent sent through
 * event_wrapper. It holds exactly one subscription for that event until it is closed, and a
 * destroyed bloc is no longer reached. PageBloc turns refresh into a PageRefresh event, whose
 * handler counts the call and emits a cloned state, so stateChanged fires once for each refresh.
 */
#include <memory>

#include <gtest/gtest.h>

#include "app/event/global_events.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace {

struct PageEvent : bramble::IEvent {};
struct PageRefresh : PageEvent {};
struct PageState : bramble::CloneableState<PageState> {};

class PageBloc : public widgets::BaseBloc<PageEvent, PageState> {
 public:
  PageBloc() : BaseBloc(std::make_shared<PageState>()) {
    on<PageRefresh>([this](const PageRefresh&, bramble::Emitter<PageState> emitter) {
      ++refreshes;
      // Each refresh emits a new clone of the state, and the test expects one stateChanged for
      // each refresh.
      emitter(state()->clone());
    });
  }
  void refresh() override { add(PageRefresh()); }
  int refreshes = 0;
};

class BaseBlocTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
};

}  // namespace

TEST_F(BaseBlocTest, EveryResizeRefreshesThePageUntilTheBlocCloses) {
  PageBloc bloc;
  int redraws = 0;
  QObject::connect(&bloc, &bramble::BlocBase::stateChanged, [&] { ++redraws; });

  // Two resizes in a row are two refreshes; nothing merges them.
  event_wrapper::sendEvent(WindowResizedEvent{});
  event_wrapper::sendEvent(WindowResizedEvent{});
  ASSERT_TRUE(base::processEventsUntil([&] { return bloc.refreshes == 2; }));
  EXPECT_EQ(redraws, 2);
  ASSERT_EQ(bloc.subscriptions().size(), 1u);
  // The subscription is keyed by the event's type name.
  EXPECT_EQ(bloc.subscriptions().front().first, "WindowResizedEvent");

  bloc.close();
  EXPECT_TRUE(bloc.subscriptions().empty());
  event_wrapper::sendEvent(WindowResizedEvent{});
  // The predicate never holds, so this waits the whole 100 ms; a late refresh would show up in the
  // count.
  base::processEventsUntil([] { return false; }, 100);
  EXPECT_EQ(bloc.refreshes, 2);
}

TEST_F(BaseBlocTest, EveryLiveBlocOfTheWindowRefreshesAndADeadOneIsForgotten) {
  PageBloc first;
  auto second = std::make_unique<PageBloc>();
  event_wrapper::sendEvent(WindowResizedEvent{});
  ASSERT_TRUE(base::processEventsUntil([&] { return first.refreshes == 1 && second->refreshes == 1; }));

  second.reset();
  // After the second bloc is destroyed, the next resize must still reach the first one without
  // trouble.
  event_wrapper::sendEvent(WindowResizedEvent{});
  ASSERT_TRUE(base::processEventsUntil([&] { return first.refreshes == 2; }));
}
