// The screen's state and how the bloc is put together: clones, the stored prompt-edit flag, the
// bus events it listens to, and the waits the page gives it.
#include <QElapsedTimer>
#include <QTest>

#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/ui/index/index_page.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/index/index_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace index_test {
namespace {

class IndexStateTest : public IndexFixture {};

// The page makes its bloc with no waits of its own, so the screen the main frame shows runs on the
// product's: a simulated-progress tick every second, the first poll a second after the task is
// taken and one every five seconds after, and a second between the final poll and the download.
TEST_F(IndexStateTest, ThePageRunsOnTheProductWaits) {
  if (skipWithoutStandIn()) GTEST_SKIP() << "needs the stand-in WebUI's delayed answer";
  useServerEngine();
  IndexPage page(root_.get());
  IndexBloc& screen = page.bloc();
  ASSERT_TRUE(waitUntil([&] {
    return screen.state()->viewStat == bramble::ViewStat::INITED && screen.state()->connState == AIConnState::connected;
  }));

  // Only lower bounds, which a slow run can only lengthen. The poll's answer comes 300 ms after its
  // request, so the request is seen before the answer starts the wait for the download.
  service_.setDelayMs(QString::fromLatin1(ApiPath::aiTaskInfo), 300);
  QElapsedTimer clock;
  clock.start();
  screen.add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().aiTaskInfo() && panel().schedulerX.isRunning(); }));
  EXPECT_EQ(panel().schedulerX.periodMs(), 5000);
  ASSERT_TRUE(waitUntil([&] { return requestCount(ApiPath::aiTaskInfo) > 0; }));
  const qint64 firstPoll = clock.elapsed();
  EXPECT_GE(firstPoll, 1000);
  ASSERT_TRUE(waitUntil([&] { return !files_.requestedPaths().isEmpty(); }));
  EXPECT_GE(clock.elapsed() - firstPoll, 1000);
  // The result is placed into the document after the generation ends; a generation asked for while
  // that runs is refused, so the next one waits for the panel to be idle.
  ASSERT_TRUE(waitUntil([&] {
    return !screen.lastGeneration()->isActive() && panel().genState == EnumAIState::Normal;
  }));
  EXPECT_EQ(panel().imgList.size(), 1u);

  useWebUiEngine();
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([&] {
    return screen.state()->aiEngine != screen.lastGeneration()->engine &&
           screen.state()->connState == AIConnState::connected;
  }));
  webui_.setFault(QStringLiteral("/sdapi/v1/txt2img"), fake_sd_webui::Fault::Delay, 1500);
  ASSERT_FALSE(panel().schedulerX.isRunning());
  screen.add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return panel().genState == EnumAIState::Generating; }));
  EXPECT_EQ(panel().schedulerX.periodMs(), 1000);
  ASSERT_TRUE(waitUntil([&] { return panel().imgList.size() == 2; }));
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
