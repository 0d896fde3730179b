#include <QStackedWidget>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/multi_window/window_methods.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/ui/index/index_page.h"
#include "app/ui/main/nav_menu_view.h"
#include "app/ui/main/no_engine_view.h"
#include "app/ui/settings/settings_page.h"
#include "app/widgets/common/units.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/keep_alive_page.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "tests/app/ui_main/main_frame_fixture.h"

namespace main_frame_test {
namespace {

using multi_window::OnMultiWindowEvent;

constexpr int kPsSettingWindow = 30;

void awaitTask(QCoro::Task<void>&& task) { base::runToCompletion(std::move(task), index_test::kWaitMs); }

// The page a page-view entry holds, through its keep-alive wrapper.
QWidget* pageInside(QWidget* entry) {
  auto* holder = qobject_cast<KeepAlivePage*>(entry);
  return holder ? holder->child() : nullptr;
}

void removeCurrentEngine() {
  auto& manager = ai_engine::AIEngineManager::instance();
  const auto current = base::runToCompletion(manager.getCurrent(), index_test::kWaitMs);
  ASSERT_TRUE(current.has_value());
  ASSERT_TRUE(base::runToCompletion(manager.del(*current, false), index_test::kWaitMs));
}

class MainFrameTest : public MainFrameFixture {
 protected:
  // A round trip through the window's bus and the main bloc's queue, behind whatever was sent or tapped
  // before: bus events are delivered in send order, and this one asks the bloc for an emission queued
  // after any the earlier ones asked for. Once it is drawn, what they were going to change has changed.
  // The version check finds nothing newer, so no upgrade dialog lies over the frame.
  void offerNoUpgrade() {
    service_.setRawBody(QString::fromLatin1(ApiPath::checkVersion), R"({"code":1,"msg":"ok","data":null})");
  }

  void settle() {
    int emissions = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&mainBloc(), &bramble::BlocBase::stateChanged, [&emissions] { ++emissions; });
    event_wrapper::sendEvent(WindowOrFloatingExchangeEvent());
    EXPECT_TRUE(waitUntil([&] { return emissions > 0; }));
    QObject::disconnect(counting);
    QCoreApplication::processEvents();
  }
};

TEST_F(MainFrameTest, TheEngineListDecidesBetweenTheMainPageAndTheNoEnginePage) {
  struct Case {
    const char* name;
    bool withEngine;
  };
  for (const Case& c : {Case{"no engine", false}, Case{"current engine", true}}) {
    SCOPED_TRACE(c.name);
    if (c.withEngine) useWebUiEngine();
    openMainFrame();
    EXPECT_EQ(mainBloc().state()->engineReady, c.withEngine);
    EXPECT_EQ(frame().noEnginePage() != nullptr, !c.withEngine);
    EXPECT_EQ(frame().mainPage() != nullptr, c.withEngine);
    if (c.withEngine) {
      MainPageView& main = *frame().mainPage();
      EXPECT_EQ(main.navMenu()->selected(), 0);
      EXPECT_EQ(main.pageView()->currentIndex(), 0);
      EXPECT_NE(qobject_cast<IndexPage*>(pageInside(main.page(0))), nullptr);
      EXPECT_NE(qobject_cast<SettingsPage*>(pageInside(main.page(1))), nullptr);
      // The body starts under the title bar and its divider.
      EXPECT_EQ(main.geometry().top(), widgets::sdPx(22));
    } else {
      EXPECT_TRUE(frame().noEnginePage()->isVisible());
      EXPECT_EQ(frame().noEnginePage()->connectButton()->width(),
                frame().noEnginePage()->width() - 2 * widgets::sdPx(35));
    }
    resetNavigator();
  }
}

TEST_F(MainFrameTest, ConnectEngineOpensTheDialogForANewEntryAndAConnectionShowsTheMainPage) {
  openMainFrame();
  tap(frame().noEnginePage()->connectButton());
  ASSERT_TRUE(waitUntil([this] { return dialogsShown().contains(QStringLiteral("AiConnSettingsPage")); }));

  const router_wrapper::RouteSettings first = MainBloc::newEngineRouteSettings();
  const router_wrapper::RouteSettings second = MainBloc::newEngineRouteSettings();
  EXPECT_EQ(first.name, QStringLiteral("dlg"));
  EXPECT_EQ(first.arguments.value("isNew", false), true);
  const auto entry = ai_engine::AIEngineItemEntity::fromJson(first.arguments.at("entity"));
  EXPECT_EQ(entry.engine, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineStableDiffusion));
  EXPECT_FALSE(entry.curUse);
  EXPECT_FALSE(entry.id.isEmpty());
  EXPECT_NE(entry.id, ai_engine::AIEngineItemEntity::fromJson(second.arguments.at("entity")).id);
  closeDialogs();

  // What the dialog does after a successful connection.
  useWebUiEngine();
  event_wrapper::sendEvent(AIConnectStateEvent{});
  ASSERT_TRUE(waitUntil([this] { return frame().mainPage() != nullptr; }));
  EXPECT_EQ(frame().noEnginePage(), nullptr);
}

TEST_F(MainFrameTest, AToolWindowMasksTheFrameAndAMaskClickSendsTheUserBackToIt) {
  useWebUiEngine();
  openMainFrame();
  EXPECT_FALSE(isMaskShown());
  ASSERT_TRUE(maskFromToolWindow(kPsSettingWindow));

  // Below the title bar only: the bar's controls stay usable.
  EXPECT_EQ(frame().mask()->geometry(),
            QRect(0, widgets::sdPx(22), frame().width(), frame().height() - widgets::sdPx(22)));
  QWidget* close = frame().titleBar()->closeIcon;
  QWidget* underClose = frame().childAt(close->mapTo(&frame(), close->rect().center()));
  EXPECT_TRUE(underClose == close || close->isAncestorOf(underClose));
  EXPECT_EQ(frame().childAt(frame().mask()->geometry().center()), frame().mask());

  tap(frame().mask());
  const std::optional<Json> focus = waitToolWindowReceived(QString::fromLatin1(multi_window::kSubWindowFocus));
  ASSERT_TRUE(focus.has_value());
  EXPECT_EQ(focus->value("from", -1), 0);
  EXPECT_EQ(focus->at("arguments"), (Json{{"windowId", kPsSettingWindow}}));
  EXPECT_EQ(toastText(), MainBloc::kMaskToast);
  // The click does not lift the mask; only coming back with no tool window open does.
  EXPECT_TRUE(isMaskShown());
}

TEST_F(MainFrameTest, TheMaskGoesAtTheFirstFocusWithNoToolWindowOpen) {
  useWebUiEngine();
  openMainFrame();
  ASSERT_TRUE(maskFromToolWindow(kPsSettingWindow));

  event_wrapper::sendEvent(OnFocusEvent(true));
  settle();
  EXPECT_TRUE(isMaskShown()) << "a tool window is still open";

  closeToolWindows();
  event_wrapper::sendEvent(OnFocusEvent(false));
  settle();
  EXPECT_TRUE(isMaskShown()) << "losing the focus changes nothing";
  event_wrapper::sendEvent(OnFocusEvent(true));
  ASSERT_TRUE(waitUntil([this] { return !isMaskShown(); }));
}

// Closing the last tool window tells the main window nothing, so the mask may still lie there when the
// designer comes back with a click. That click is not lost: it finds no tool window open, lifts the mask
// and reaches the control beneath, chosen by the window's own hit-testing.
TEST_F(MainFrameTest, TheFirstClickAfterTheLastToolWindowClosedReachesTheControlBeneathTheMask) {
  useWebUiEngine();
  offerNoUpgrade();
  openMainFrame();
  ASSERT_TRUE(maskFromToolWindow(kPsSettingWindow));
  MainPageView* main = frame().mainPage();
  ASSERT_NE(main, nullptr);
  QWidget* settingsEntry = main->navMenu()->entry(1);
  QWidget* window = frame().window();
  const QPoint at = settingsEntry->mapTo(window, settingsEntry->rect().center());
  ASSERT_EQ(window->childAt(at), frame().mask()) << "the mask lies over the menu";

  closeToolWindows();
  clearRecorded();
  tapClockMs_ += 1000;
  // A designer's button stays down a moment: the frame redraws between the press and the release.
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  settle();
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(waitUntil([this] { return mainBloc().state()->pageIndex == 1; })) << "the click was lost";
  settle();
  EXPECT_FALSE(isMaskShown());
  EXPECT_FALSE(mainBloc().state()->maskShown);
  EXPECT_EQ(main->navMenu()->selected(), 1);
  EXPECT_TRUE(toastText().isEmpty()) << toastText().toStdString();

  // The next click is an ordinary one.
  tapClockMs_ += 1000;
  QWidget* indexEntry = main->navMenu()->entry(0);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    indexEntry->mapTo(window, indexEntry->rect().center()));
  EXPECT_TRUE(waitUntil([this] { return mainBloc().state()->pageIndex == 0; }));
}

// A tool window still open keeps the mask: the hit-tested click only sends the user back to it.
TEST_F(MainFrameTest, AHitTestedClickOnTheMaskWithAToolWindowOpenReachesNothingBeneath) {
  useWebUiEngine();
  offerNoUpgrade();
  openMainFrame();
  ASSERT_TRUE(maskFromToolWindow(kPsSettingWindow));
  QWidget* settingsEntry = frame().mainPage()->navMenu()->entry(1);
  QWidget* window = frame().window();
  tapClockMs_ += 1000;
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    settingsEntry->mapTo(window, settingsEntry->rect().center()));
  ASSERT_TRUE(waitToolWindowReceived(QString::fromLatin1(multi_window::kSubWindowFocus)).has_value());
  settle();
  EXPECT_EQ(mainBloc().state()->pageIndex, 0);
  EXPECT_TRUE(isMaskShown());
  EXPECT_EQ(toastText(), MainBloc::kMaskToast);
}

TEST_F(MainFrameTest, MenuEntriesSwitchPagesAndKeepEachPageAlive) {
  useWebUiEngine();
  openMainFrame();
  MainPageView* main = frame().mainPage();
  QWidget* index = main->page(0);
  QWidget* settings = main->page(1);

  tap(main->navMenu()->entry(1));
  ASSERT_TRUE(waitUntil([&] { return main->pageView()->currentWidget() == settings; }));
  EXPECT_EQ(mainBloc().state()->pageIndex, 1);
  EXPECT_EQ(main->navMenu()->selected(), 1);

  tap(main->navMenu()->entry(0));
  ASSERT_TRUE(waitUntil([&] { return main->pageView()->currentWidget() == index; }));
  EXPECT_EQ(frame().mainPage(), main);
  EXPECT_EQ(main->page(1), settings) << "the hidden page of the page view is kept";

  // Tapping the selected entry again keeps the page and only renews the controller.
  const auto controller = mainBloc().state()->pageController;
  tap(main->navMenu()->entry(0));
  ASSERT_TRUE(waitUntil([&] { return mainBloc().state()->pageController != controller; }));
  EXPECT_EQ(mainBloc().state()->pageController->initialPage(), 0);
  EXPECT_EQ(main->pageView()->currentWidget(), index);
  EXPECT_EQ(main->page(0), index);
}

// The main page is built anew each time the engine becomes ready, with nothing of the old index
// screen left behind.
TEST_F(MainFrameTest, TheIndexScreenGoesWhenTheEngineIsLostAndComesBackNew) {
  useWebUiEngine();
  openMainFrame();
  const QPointer<QWidget> oldIndex = pageInside(frame().mainPage()->page(0));
  ASSERT_FALSE(oldIndex.isNull());

  removeCurrentEngine();
  event_wrapper::sendEvent(OnMultiWindowEvent(10, QString::fromLatin1(multi_window::kRefreshEngineConnect), nullptr));
  ASSERT_TRUE(waitUntil([this] { return frame().noEnginePage() != nullptr; }));
  EXPECT_TRUE(oldIndex.isNull()) << "the hidden index screen was kept";
  EXPECT_TRUE(root_->findChildren<IndexPage*>().isEmpty());

  useWebUiEngine();
  event_wrapper::sendEvent(OnMultiWindowEvent(10, QString::fromLatin1(multi_window::kRefreshEngineConnect), nullptr));
  ASSERT_TRUE(waitUntil([this] { return frame().mainPage() != nullptr; }));
  EXPECT_EQ(root_->findChildren<IndexPage*>().size(), 1);
}

TEST_F(MainFrameTest, TheVersionCheckOffersTheUpgradeOnlyForAnAnswerWithData) {
  struct Case {
    const char* name;
    std::function<void(fake_account_service::FakeAccountService&)> setUp;
    bool dialog;
    bool failureLogged;
  };
  const QString path = QString::fromLatin1(ApiPath::checkVersion);
  const std::vector<Case> cases = {
      {"offer", [](auto&) {}, true, false},
      {"no data", [path](auto& service) { service.setRawBody(path, R"({"code":1,"msg":"ok","data":null})"); }, false,
       false},
      {"refused", [path](auto& service) { service.answer(path, fake_account_service::Behaviour::wrong); }, false, true},
      {"transport", [path](auto& service) { service.answer(path, fake_account_service::Behaviour::refuse); }, false,
       true},
  };
  useWebUiEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp(service_);
    clearLog();
    MainBloc bloc;
    const int before = requestCount(ApiPath::checkVersion);
    awaitTask(bloc.checkNewVersion());
    EXPECT_GT(requestCount(ApiPath::checkVersion), before);
    EXPECT_EQ(dialogsShown().contains(QStringLiteral("AppUpgradeDialog")), c.dialog);
    EXPECT_EQ(logged(QStringLiteral("检查更新失败")), c.failureLogged);
    closeDialogs();
    bloc.close();
  }
}

TEST_F(MainFrameTest, StartUpRunsTheVersionCheckAndShowsTheUpgradeDialogWithoutMaskDismissal) {
  useWebUiEngine();
  openMainFrame();
  ASSERT_TRUE(waitUntil([this] { return dialogsShown().contains(QStringLiteral("AppUpgradeDialog")); }));
  EXPECT_EQ(requestCount(ApiPath::checkVersion), 1);
}

TEST_F(MainFrameTest, OnlyMacOsBringsToolWindowsForwardWhenOneGainsTheFocus) {
  openToolWindow(kPsSettingWindow);
  for (const OsKind os : {OsKind::windows, OsKind::mac}) {
    SCOPED_TRACE(os == OsKind::mac ? "mac" : "windows");
    clearRecorded();
    MainBloc bloc({QStringLiteral("index"), nullptr}, os);
    callFromToolWindow(kPsSettingWindow, QString::fromLatin1(multi_window::kMultiWindowOnFocus));
    if (os == OsKind::mac) {
      const std::optional<Json> focus = waitToolWindowReceived(QString::fromLatin1(multi_window::kSubWindowFocus));
      ASSERT_TRUE(focus.has_value());
      EXPECT_EQ(focus->at("arguments"), (Json{{"windowId", kPsSettingWindow}}));
    } else {
      // Once the main window has heard the call, anything it sent back reaches the tool window before a
      // later call does: the answer to that later call closes the window in which it could have come.
      ASSERT_TRUE(recorder_->waitFor(QString::fromLatin1(multi_window::kMultiWindowOnFocus)).has_value());
      hub_->invokeMethod(kPsSettingWindow, QStringLiteral("fake_report_state"));
      ASSERT_TRUE(recorder_->waitFor(QStringLiteral("fake_state")).has_value());
      EXPECT_FALSE(waitToolWindowReceived(QString::fromLatin1(multi_window::kSubWindowFocus), 0).has_value());
    }
    bloc.close();
  }
}

TEST_F(MainFrameTest, TheTitleBarsAlwaysOnTopEventFlipsTheMainWindowsSetting) {
  MainBloc bloc;
  const bool initial = bloc.isAlwaysOnTop();
  for (const bool expected : {!initial, initial}) {
    event_wrapper::sendEvent(ToolBarAlwaysOnTopEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc.isAlwaysOnTop() == expected; }));
    ASSERT_TRUE(waitUntil([&] { return plateform_adapter::WindowManager::instance().isAlwaysOnTop() == expected; }));
  }
  bloc.close();
}

// A new main frame comes in before the one it replaces goes (sign-out and a new login): the old
// view's going must leave the new view's handler in force.
TEST_F(MainFrameTest, ToolWindowCallsReachTheNewFrameAfterTheOldOneWent) {
  useWebUiEngine();
  auto oldPage = std::make_unique<MainPage>();
  auto newPage = std::make_unique<MainPage>();
  ASSERT_TRUE(waitUntil([&] { return newPage->bloc()->state()->viewStat == bramble::ViewStat::INITED; }));
  oldPage.reset();

  openToolWindow(kPsSettingWindow);
  callFromToolWindow(kPsSettingWindow, QString::fromLatin1(multi_window::kDisableMainControl));
  ASSERT_TRUE(waitUntil([&] { return newPage->bloc()->state()->maskShown; }));
  newPage.reset();
}

}  // namespace
}  // namespace main_frame_test
