/*
 * Exercises the main window alone, outside the full start-up. It is a plain top-level widget
 * attached to the window manager, with storage, language tables and a Linux platform manager set
 * up by the fixture. While an AppBloc is alive, a ToolBarFloatingEvent switches between window and
 * floating mode. The fixture records the global window mode each time a
 * WindowOrFloatingExchangeEvent arrives, so tests count exchanges and check the mode at each one.
 * CloseTest adds a multi-window hub that launches the fake tool-window program, and checks that
 * both ways of closing the main window close its tool windows.
 */
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/entry_page/entry_page.h"
#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/plateform_adapter/window_adapter.h"
#include "app/plateform_adapter/window_close_service.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/platform/platform_manager.h"
#include "app/ui/app/app_bloc.h"
#include "app/ui/login/account_login_page.h"
#include "app/widgets/title_bar/floating_ball_wrapper.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace ui_root_test {
namespace {

// Upper bound for waits that depend on a tool-window process starting or exiting.
constexpr int kProcessWaitMs = 60000;

// The main window alone: a real top-level widget under the window manager, on a system whose window
// adapter applies sizes.
class AppRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pages draw their texts and pictures from the language tables.
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("root-app")));
    // Registers a factory so that services_factory::of can hand a storage instance to the pages.
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
    base::runToCompletion(I18N::initCurrentLang());
    base::runToCompletion(I18N::LoadLangCfg());
    window_ = new QWidget;
    window_->resize(350, 672);
    // 350 x 672 is the size the window-mode tests expect the window to return to.
    plateform_adapter::WindowManager::instance().attach(window_);
    services_factory::registerInstance(std::make_shared<platform::PlatformManager>(OsKind::linux));
    // Each exchange pushes the mode current at delivery. Tests read entries by index, so the
    // vector is cleared between phases.
    exchanges_ = event_wrapper::registerGlobalEvent<WindowOrFloatingExchangeEvent>(
        [this](const WindowOrFloatingExchangeEvent&) { modesAtExchange_.push_back(GlobalConst::windowMode()); });
  }
  void TearDown() override {
    // Cancelled first, so no exchange is recorded while the window is torn down.
    exchanges_.cancel();
    // window_ is a QPointer, so this deletes nothing if the widget is already gone. Its children,
    // such as wrappers and pages, are deleted with it.
    delete window_.data();
  }

  bool waitUntil(const std::function<bool()>& condition, int waitMs = 10000) {
    // Processes events until the condition holds or waitMs passes, and returns whether it held.
    return base::processEventsUntil(condition, waitMs);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  base::WindowScope scope_{0};
  QPointer<QWidget> window_;
  std::vector<WindowMode> modesAtExchange_;
  event_wrapper::Subscription exchanges_;
};

TEST_F(AppRootTest, AFoldTurnsTheWindowIntoTheBallAndATapOnTheBallBringsItBack) {
  // A short refreshAgainMs keeps the delayed second redraw quick.
  AppBloc bloc(AppTimings{.refreshAgainMs = 80});
  int redraws = 0;
  // Counts state changes, which are expected to match the two redraws.
  QObject::connect(&bloc, &AppBloc::stateChanged, [&] { ++redraws; });
  // As the main frame draws its page: on every exchange, what the mode asks for.
  auto* wrapper = widgets::FloatingBallWrapper::wrapPage(new QWidget);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wrapper);
  // Makes the wrapper re-read the mode on every exchange. The captured wrapper is a raw pointer
  // owned by window_, so the subscription is cancelled at the end.
  auto sync = event_wrapper::registerGlobalEvent<WindowOrFloatingExchangeEvent>(
      [wrapper](const WindowOrFloatingExchangeEvent&) { wrapper->sync(); });

  event_wrapper::sendEvent(ToolBarFloatingEvent{});
  // The exchange is announced, then the ready window redraws twice, the second time a little later.
  ASSERT_TRUE(waitUntil([&] { return modesAtExchange_.size() == 3; }));
  EXPECT_EQ(modesAtExchange_[1], WindowMode::floating);
  EXPECT_EQ(modesAtExchange_[2], WindowMode::floating);
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::floating);
  // In floating mode the window takes the ball's frameless 100 x 100 shape, and the wrapper shows
  // the ball.
  EXPECT_EQ(window_->size(), QSize(100, 100));
  EXPECT_TRUE(plateform_adapter::WindowManager::instance().isFrameless());
  EXPECT_EQ(wrapper->shownMode(), WindowMode::floating);
  ASSERT_NE(wrapper->ball(), nullptr);
  EXPECT_EQ(redraws, 2);

  modesAtExchange_.clear();
  // A second fold event undoes the first, taking three more exchanges to get back to window mode.
  event_wrapper::sendEvent(ToolBarFloatingEvent{});
  ASSERT_TRUE(waitUntil([&] { return modesAtExchange_.size() == 3; }));
  EXPECT_EQ(modesAtExchange_[1], WindowMode::window);
  EXPECT_EQ(modesAtExchange_[2], WindowMode::window);
  // The size it folded at.
  EXPECT_EQ(window_->size(), QSize(350, 672));
  EXPECT_EQ(wrapper->shownMode(), WindowMode::window);
  // When the window returns, the ball is removed, not just hidden.
  EXPECT_EQ(wrapper->ball(), nullptr);
  sync.cancel();
}

TEST_F(AppRootTest, TwoFoldsWithinTheExchangeEndAsAWindow) {
  AppBloc bloc(AppTimings{.refreshAgainMs = 80});
  // Both events are sent before any exchange is processed. Their six exchanges leave the window as
  // it started, at 350 x 672.
  event_wrapper::sendEvent(ToolBarFloatingEvent{});
  event_wrapper::sendEvent(ToolBarFloatingEvent{});
  ASSERT_TRUE(waitUntil([&] { return modesAtExchange_.size() == 6; }));
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
  EXPECT_EQ(window_->size(), QSize(350, 672));
}

TEST_F(AppRootTest, TheWindowComesBackFromTheBallAtItsSizeWithinTheLimitsStartUpGaveIt) {
  AppBloc bloc(AppTimings{.refreshAgainMs = 80});
  // Start-up's size for a 2560 x 1440 screen (350 x 672 times 4/3), then a little larger by hand.
  base::runToCompletion(plateform_adapter::WindowAdapter::setSize({467, 896, false, nullptr}));
  ASSERT_EQ(window_->minimumSize(), QSize(467, 896));
  // A hand resize above the minimum: this size, not the start-up size, must come back.
  window_->resize(500, 950);

  event_wrapper::sendEvent(ToolBarFloatingEvent{});
  ASSERT_TRUE(waitUntil([&] { return modesAtExchange_.size() == 3; }));
  // The ball's window, not held to the main window's limits.
  EXPECT_EQ(window_->size(), QSize(100, 100));

  event_wrapper::sendEvent(ToolBarFloatingEvent{});
  ASSERT_TRUE(waitUntil([&] { return modesAtExchange_.size() == 6; }));
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
  // On return, both the resized size and the start-up limits are restored.
  EXPECT_EQ(window_->size(), QSize(500, 950));
  EXPECT_EQ(window_->minimumSize(), QSize(467, 896));
  EXPECT_EQ(window_->maximumSize(), QSize(560, 1075));
}

TEST_F(AppRootTest, TheRootStartsOnTheSplashAndRedrawsOnResizeWithoutChangingTheMode) {
  // Clears the route table; the root must still start on "splash".
  RouterX::routePages() = {};
  auto* root = new EntryPage(window_);
  // Waits for the root's bloc to finish initialising before reading the route.
  ASSERT_TRUE(waitUntil([&] { return root->appBloc()->state()->viewStat == bramble::ViewStat::INITED; }));
  ASSERT_NE(root->navigator()->currentRoute(), nullptr);
  EXPECT_EQ(root->navigator()->currentRoute()->settings().name, QStringLiteral("splash"));
  const int before = root->rebuildCount();
  // A resize must cause exactly one rebuild and no window/floating exchange.
  event_wrapper::sendEvent(WindowResizedEvent{});
  ASSERT_TRUE(waitUntil([&] { return root->rebuildCount() == before + 1; }));
  EXPECT_EQ(GlobalConst::windowMode(), WindowMode::window);
  EXPECT_TRUE(modesAtExchange_.empty());
}

// The main window with its hub, whose tool windows are the fake tool-window program.
class CloseTest : public AppRootTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Each run gets its own temporary dir for the hub's server name and the tool windows' record
  // files.
  void SetUp() override {
    AppRootTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("record")));
    // Points the fake tool-window program at the record dir; recordOf reads <id>.txt from there.
    qputenv("LUMETRA_FAKE_TOOL_WINDOW_RECORD", (dir_.path() + QStringLiteral("/record")).toUtf8());
    multi_window::HubOptions options;
    options.serverName = dir_.path() + QStringLiteral("/hub");
    // The executable path is fixed at build time by LUMETRA_FAKE_TOOL_WINDOW.
    options.executable = QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW);
    hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
    ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
    services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
    // registered_ collects each window id the hub reports as registered.
    QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowRegistered,
                     [this](int id) { registered_.push_back(id); });
    // After the hub attaches the window, a close service is registered whose callback asks the hub
    // to close every tool window.
    hub_->attachWindow(window_);
    // As start-up wires it.
    services_factory::registerInstance(
        std::make_shared<plateform_adapter::WindowCloseService>(window_, [hub = hub_] { hub->closeAllWindows(); }));
  }
  void TearDown() override {
    // Closes any tool window a test left open, and waits for the hub to list none before the
    // window is deleted.
    hub_->closeAllWindows();
    base::processEventsUntil([this] { return hub_->subWindowIds().isEmpty(); }, kProcessWaitMs);
    qunsetenv("LUMETRA_FAKE_TOOL_WINDOW_RECORD");
    AppRootTest::TearDown();
  }
  QString recordOf(int id) const {
    QFile file(dir_.path() + QStringLiteral("/record/%1.txt").arg(id));
    // An empty string means nothing has been recorded yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir dir_;
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
  std::vector<int> registered_;
};

TEST_P(CloseTest, ClosingTheMainWindowClosesItsToolWindowsFirst) {
  AppBloc bloc;
  // The login page carries the titleBarClose button that the TitleBar path clicks.
  auto* page = new AccountLoginPage(router_wrapper::RouteSettings{QStringLiteral("login"), Json()});
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  window_->show();
  // Both close paths need a shown, exposed window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  base::runToCompletion(multi_window::launchMultiWindow(multi_window::EnumWindow::HOTKEY));
  // Launches the hotkey tool window and waits until it has registered with the hub.
  ASSERT_TRUE(waitUntil([&] { return !registered_.empty(); }, kProcessWaitMs));

  // "TitleBar" clicks the page's close button; "System" calls QWidget::close, which delivers a
  // close event to the window.
  if (QByteArray(GetParam()) == "TitleBar") {
    auto* close = page->findChild<QWidget*>(QStringLiteral("titleBarClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
  } else {
    window_->close();
  }
  ASSERT_TRUE(waitUntil([&] { return !window_->isVisible(); }));
  // The record under id 70 must read exactly "exit closed\n", and the hub must then list no
  // windows.
  ASSERT_TRUE(waitUntil([&] { return !recordOf(70).isEmpty(); }, kProcessWaitMs));
  EXPECT_EQ(recordOf(70), QStringLiteral("exit closed\n"));
  EXPECT_TRUE(waitUntil([&] { return hub_->subWindowIds().isEmpty(); }, kProcessWaitMs));
}

// Names each case after its parameter, so the cases end in /TitleBar and /System.
INSTANTIATE_TEST_SUITE_P(Paths, CloseTest, ::testing::Values("TitleBar", "System"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace ui_root_test
