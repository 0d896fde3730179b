// The screen's state and how the bloc is put together: clones, the stored prompt-edit flag, the
// bus events it listens to, and the real waits.
#include <QTest>

#include "app/event/global_events.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/index/index_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace index_test {
namespace {

class IndexStateTest : public IndexFixture {};

TEST_F(IndexStateTest, TheRealWaitsAreTheProductValues) {
  const IndexTimings timings;
  EXPECT_EQ(timings.progressTickMs, 1000);
  EXPECT_EQ(timings.pollPeriodMs, 5000);
  EXPECT_EQ(timings.pollFirstDelayMs, 1000);
  EXPECT_EQ(timings.downloadDelayMs, 1000);
}

TEST_F(IndexStateTest, ACloneSharesItsControllersAndEngine) {
  useServerEngine();
  startBloc();
  const auto before = bloc().state();
  bloc().refresh();
  ASSERT_TRUE(waitUntil([&] { return bloc().state() != before; }));
  const auto after = bloc().state();
  after->promptEditCtrl->setText(QStringLiteral("typed after the emission"));
  EXPECT_EQ(before->promptEditCtrl->text(), QStringLiteral("typed after the emission"));
  EXPECT_EQ(before->widthEditCtrl, after->widthEditCtrl);
  EXPECT_EQ(before->aiEngine, after->aiEngine);
  EXPECT_TRUE(after->aiEngine);
}

TEST_F(IndexStateTest, ThePromptEditFlagIsTrueUntilStoredOtherwise) {
  startBloc();
  EXPECT_TRUE(bloc().state()->isClickPromptEdit);
  bloc().close();
  base::runToCompletion(services_factory::of<storage_wrapper::SP>().set(IndexBloc::kClickPromptEditKey, false));
  IndexBloc stored(router_wrapper::RouteSettings{QStringLiteral("index"), Json()});
  EXPECT_FALSE(stored.state()->isClickPromptEdit);
}

TEST_F(IndexStateTest, BusNewsRedrawsUntilTheBlocIsClosed) {
  startBloc();
  struct Case {
    const char* what;
    std::function<void()> send;
  };
  const Case cases[] = {
      {"language", [] { event_wrapper::sendEvent(UpdateLang{}); }},
      {"tile inserted", [] { event_wrapper::sendEvent(InsertIntoPSEvent{}); }},
      {"slow-task tip", [] { event_wrapper::sendEvent(TimerRefresh{}); }},
      {"window resized", [] { event_wrapper::sendEvent(WindowResizedEvent{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = stateChanges_;
    c.send();
    EXPECT_TRUE(waitUntil([&] { return stateChanges_ > before; }));
  }
  bloc().close();
  const int closedAt = stateChanges_;
  for (const Case& c : cases) c.send();
  QTest::qWait(100);
  EXPECT_EQ(stateChanges_, closedAt);
}

TEST_F(IndexStateTest, AWindowMessageIsHandledWhileAGenerationWaitsForItsEngine) {
  if (skipWithoutStandIn()) GTEST_SKIP() << "needs the stand-in WebUI's delayed answer";
  useWebUiEngine();
  startBloc();
  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 1500);
  bloc().add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Generating; }));
  panel().showGenAgain = true;
  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(20, QStringLiteral("advanced_changed"), Json()));
  ASSERT_TRUE(waitUntil([&] { return !panel().showGenAgain; }));
  EXPECT_TRUE(bloc().lastGeneration()->isActive());
  ASSERT_TRUE(waitIdle());
}

}  // namespace
}  // namespace index_test
