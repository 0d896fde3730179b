// The index screen closing while its generation runs: a sign-out or the engine going away. The window's
// generation panel outlives the screen, so what the screen leaves there is what the next one starts from.
#include <QTest>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/global/constants.h"
#include "app/manager/account_manager.h"
#include "app/multi_window/window_methods.h"
#include "app/ui/index/index_page.h"
#include "app/ui/index/index_view.h"
#include "app/ui/main/nav_menu_view.h"
#include "app/ui/settings/settings_page.h"
#include "app/ui/settings/settings_view.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/ui_services/keep_alive_page.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/ui_main/main_frame_fixture.h"

namespace main_frame_test {
namespace {

using multi_window::OnMultiWindowEvent;

const QString kTxt2Img = QStringLiteral("/sdapi/v1/txt2img");
const QString kTaskInfo = QString::fromLatin1(ApiPath::aiTaskInfo);
const QString kTaskDel = QString::fromLatin1(ApiPath::aiTaskDel);

enum class Engine { webUi, server };
enum class Closing { signOut, engineUnready };

Json progressOf(int progress) { return Json{{"total", 3}, {"progress", progress}, {"sort", 1}, {"time", 0}}; }

QCoro::Task<void> replaceWithMainFrame() { co_await router_x::pushReplacementNamed(QStringLiteral("index")); }
// As the login screen opens the main frame: pushed on top, the login page kept beneath.
QCoro::Task<void> pushMainFrame() { co_await router_x::pushNamed(QStringLiteral("index")); }

LoginEntity signedIn() {
  LoginEntity login;
  login.baseInfo.version_jsx = 20;
  login.userInfo.token = QStringLiteral("tok-1");
  login.userInfo.uuid = QStringLiteral("u-1");
  return login;
}

class ClosingMidGenerationTest : public MainFrameFixture {
 protected:
  void useEngine(Engine engine) {
    if (engine == Engine::webUi) {
      useWebUiEngine();
    } else {
      useServerEngine();
    }
  }

  // The index screen of the main frame, once its engine is connected.
  IndexPage* indexPage() {
    IndexPage* found = nullptr;
    waitUntil([&] {
      const QList<IndexPage*> pages = root_->findChildren<IndexPage*>();
      found = pages.size() == 1 ? pages.front() : nullptr;
      return found && found->bloc().state()->connState == AIConnState::connected;
    });
    return found;
  }

  void pressGenerate() {
    IndexPage* index = indexPage();
    ASSERT_NE(index, nullptr);
    // The screen shows its controls once its first emission after the init is drawn.
    ASSERT_TRUE(waitUntil([&] {
      QWidget* button = index->view()->generateButton();
      return button->isVisible() && button->property("offersGenerate").toBool();
    }));
    tap(index->view()->generateButton());
  }

  // Signs out through the settings screen and its confirmation, up to the login route.
  void confirmSignOut() {
    tap(frame().mainPage()->navMenu()->entry(1));
    ASSERT_TRUE(waitUntil([this] { return frame().mainPage()->pageView()->currentIndex() == 1; }));
    auto* holder = qobject_cast<KeepAlivePage*>(frame().mainPage()->page(1));
    tap(qobject_cast<SettingsPage*>(holder->child())->view()->signOutButton());
    dialogs::CommonCenterDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      confirm = qobject_cast<dialogs::CommonCenterDialog*>(overlay_->topDialogView());
      return confirm != nullptr;
    }));
    tap(confirm->rightButton());
    ASSERT_TRUE(waitUntil([this] { return currentRouteName() == QLatin1String("login"); }));
  }

  void signOut() {
    ASSERT_NO_FATAL_FAILURE(confirmSignOut());
    ASSERT_TRUE(waitUntil([this] { return root_->findChildren<IndexPage*>().isEmpty(); }));
  }

  void logInAgain() {
    services_factory::of<AccountManager>().setLoginData(signedIn());
    // As the login screen leaves: the route's answer comes only when it is popped.
    base::launch(replaceWithMainFrame(), QStringLiteral("back to the main frame"));
    ASSERT_TRUE(waitUntil([this] { return page() != nullptr; }));
    ASSERT_TRUE(waitUntil([this] { return mainBloc().state()->viewStat == bramble::ViewStat::INITED; }));
  }

  void loseTheEngine() {
    auto& manager = ai_engine::AIEngineManager::instance();
    const auto current = base::runToCompletion(manager.getCurrent(), index_test::kWaitMs);
    ASSERT_TRUE(current.has_value());
    base::runToCompletion(manager.del(*current, false), index_test::kWaitMs);
    event_wrapper::sendEvent(OnMultiWindowEvent(10, QString::fromLatin1(multi_window::kRefreshEngineConnect), nullptr));
    ASSERT_TRUE(waitUntil([this] { return frame().noEnginePage() != nullptr; }));
    ASSERT_TRUE(root_->findChildren<IndexPage*>().isEmpty());
  }

  void getTheEngineBack(Engine engine) {
    useEngine(engine);
    event_wrapper::sendEvent(OnMultiWindowEvent(10, QString::fromLatin1(multi_window::kRefreshEngineConnect), nullptr));
    ASSERT_TRUE(waitUntil([this] { return frame().mainPage() != nullptr; }));
  }

  QStringList deletedTasks() const {
    QStringList ids;
    for (const auto& request : service_.requestsTo(kTaskDel)) ids << request.formValue(QStringLiteral("task_id"));
    return ids;
  }
};

// Whichever engine runs it and however the screen goes, the generation ends with the screen as a
// cancel ends it (the server task deleted too), and the next screen generates and places a result.
TEST_F(ClosingMidGenerationTest, TheGenerationEndsWithItsScreenAndTheNextScreenGeneratesAgain) {
  struct Case {
    const char* what;
    Engine engine;
    Closing closing;
  };
  const Case cases[] = {
      {"WebUI, sign-out", Engine::webUi, Closing::signOut},
      {"WebUI, engine gone", Engine::webUi, Closing::engineUnready},
      {"server, sign-out", Engine::server, Closing::signOut},
      {"server, engine gone", Engine::server, Closing::engineUnready},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services_factory::of<AccountManager>().setLoginData(signedIn());
    useEngine(c.engine);
    // The WebUI holds its answer and the server task stays at 40 %: the generation is running when the
    // screen goes.
    webui_.setFault(kTxt2Img, fake_sd_webui::Fault::Delay, 60000);
    service_.setData(kTaskInfo, progressOf(40));
    openMainFrame();
    pressGenerate();
    ASSERT_TRUE(waitForState(EnumAIState::Generating)) << statesSeen().join(u' ').toStdString();
    const int deletedBefore = static_cast<int>(deletedTasks().size());

    if (c.closing == Closing::signOut) {
      signOut();
    } else {
      loseTheEngine();
    }
    EXPECT_EQ(panel().genState, EnumAIState::Normal);
    EXPECT_EQ(panel().genProgress, 0);
    EXPECT_FALSE(panel().schedulerX.isRunning()) << "progress ticks or polls go on without a screen";
    if (c.engine == Engine::server) {
      EXPECT_TRUE(waitUntil([&] { return deletedTasks().size() == deletedBefore + 1; }));
      EXPECT_EQ(deletedTasks().value(deletedBefore), index_test::kServerTask);
    }

    webui_.setFault(kTxt2Img, fake_sd_webui::Fault::None);
    service_.setData(kTaskInfo, progressOf(100));
    if (c.closing == Closing::signOut) {
      logInAgain();
    } else {
      getTheEngineBack(c.engine);
    }
    const std::size_t listed = panel().imgList.size();
    const qsizetype placed = commandsSeen().count(QStringLiteral("pushImage"));
    pressGenerate();
    ASSERT_TRUE(waitUntil([&] { return panel().imgList.size() == listed + 1; }))
        << statesSeen().join(u' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return commandsSeen().count(QStringLiteral("pushImage")) == placed + 1; }));
    EXPECT_TRUE(waitForState(EnumAIState::Normal));

    // The next case starts from a window without a main frame.
    resetNavigator();
  }
}

// A designer who signs out mid-generation and logs in again at once, before the login screen has
// faded in: the new main frame takes the old one's place exactly, with nothing of the old one under it
// or in it. Its generate button offers a generation and lies inside the window.
TEST_F(ClosingMidGenerationTest, ALoginRightAfterASignOutBuildsTheMainFrameAfresh) {
  services_factory::of<AccountManager>().setLoginData(signedIn());
  useWebUiEngine();
  webui_.setFault(kTxt2Img, fake_sd_webui::Fault::Delay, 60000);
  openMainFrame();
  const QRect firstFrame(frame().mapTo(root_.get(), QPoint(0, 0)), frame().size());
  pressGenerate();
  ASSERT_TRUE(waitForState(EnumAIState::Generating)) << statesSeen().join(u' ').toStdString();

  ASSERT_NO_FATAL_FAILURE(confirmSignOut());
  router_wrapper::PageRoute* login = navigator().currentRoute();
  ASSERT_TRUE(login->isAnimating()) << "the login screen is still coming in";

  webui_.setFault(kTxt2Img, fake_sd_webui::Fault::None);
  services_factory::of<AccountManager>().setLoginData(signedIn());
  base::launch(pushMainFrame(), QStringLiteral("the login's main frame"));
  ASSERT_TRUE(waitUntil([this] { return page() != nullptr; }));
  EXPECT_EQ(root_->findChildren<MainPage*>().size(), 1) << "the signed-out main frame is still there";
  EXPECT_EQ(panel().genState, EnumAIState::Normal);

  IndexPage* index = indexPage();
  ASSERT_NE(index, nullptr);
  QWidget* button = index->view()->generateButton();
  ASSERT_TRUE(waitUntil([&] {
    button = index->view()->generateButton();
    return button->isVisible() && button->property("offersGenerate").toBool();
  })) << "the new screen still shows the cut-short generation";
  ASSERT_TRUE(waitUntil([this] { return navigator().currentRoute()->isSettled(); }));
  EXPECT_EQ(QRect(frame().mapTo(root_.get(), QPoint(0, 0)), frame().size()), firstFrame);
  EXPECT_TRUE(root_->rect().contains(QRect(button->mapTo(root_.get(), QPoint(0, 0)), button->size())));
  EXPECT_FALSE(login->view()->isVisible()) << "the login page shows under the main frame";

  const std::size_t listed = panel().imgList.size();
  pressGenerate();
  EXPECT_TRUE(waitUntil([&] { return panel().imgList.size() == listed + 1; })) << statesSeen().join(u' ').toStdString();
  EXPECT_TRUE(waitForState(EnumAIState::Normal));
}

// After the engine answered the result is placed into the document; the screen going meanwhile
// leaves the placing to Photoshop and the panel idle, not placing for ever.
TEST_F(ClosingMidGenerationTest, AResultBeingPlacedLeavesTheNextScreenIdle) {
  useWebUiEngine();
  webui_.setFault(kTxt2Img, fake_sd_webui::Fault::Delay, 1500);
  openMainFrame();
  pressGenerate();
  ASSERT_TRUE(waitForState(EnumAIState::Generating));
  // Photoshop now takes its time with every script, the placing among them.
  plugin_.setDelayMs(3000);
  ASSERT_TRUE(waitForState(EnumAIState::PushImage)) << statesSeen().join(u' ').toStdString();

  loseTheEngine();
  EXPECT_EQ(panel().genState, EnumAIState::Normal);

  plugin_.setDelayMs(0);
  webui_.setFault(kTxt2Img, fake_sd_webui::Fault::None);
  getTheEngineBack(Engine::webUi);
  pressGenerate();
  ASSERT_TRUE(waitUntil([&] { return panel().imgList.size() == 2; })) << statesSeen().join(u' ').toStdString();
  EXPECT_TRUE(waitUntil([&] { return commandsSeen().count(QStringLiteral("pushImage")) == 2; }));
  EXPECT_TRUE(waitForState(EnumAIState::Normal));
}

}  // namespace
}  // namespace main_frame_test
