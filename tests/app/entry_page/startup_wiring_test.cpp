// The services and providers that start-up installs, seen through what the windows' screens use.
#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/entry_page/app_startup.h"
#include "app/entry_page/platform_initial.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/grpc/window_secret.h"
#include "app/manager/account_manager.h"
#include "app/manager/art_style_manager.h"
#include "app/manager/usr_path.h"
#include "app/net/net_x_manager.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/entry_page/main_window_start.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace {

using grpc_test::kWaitMs;
using ps_link::GrpcWindowChannel;

LoginEntity loginWith(const QString& webUrl) {
  LoginEntity login;
  login.baseInfo.web_url = webUrl;
  login.mix_type = {MixType{QStringLiteral("ink"), 1}, MixType{QStringLiteral("oil"), 2}};
  PromptTypeItem scene;
  scene.id = 3;
  scene.name = QStringLiteral("scene");
  scene.sub = {PromptTypeSubItem{31, QStringLiteral("sky")}};
  login.prompt_type = {scene};
  return login;
}

// A main window and a tool window, each started by the product's own start-up in its own scope. The
// main window's event server and the JSX port are moved to free loopback ports.
class WindowStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = BuildConfig::get();
    main_ = entry_page_test::startMainWindowOnLoopback();
    // What the hub hands each tool window it starts, and the window takes at its start.
    qputenv(ps_link::kWindowSecretEnvironmentVariable, ps_link::mainWindowSecret().toUtf8());
    ps_link::adoptToolWindowSecret();
    tool_ = std::make_unique<base::WindowScope>(50);
    base::runToCompletion(app_startup::initSubApp(), kWaitMs);
  }
  void TearDown() override {
    tool_.reset();
    main_->makeCurrent();
    main_.reset();
    ps_link::adoptToolWindowSecret();
    BuildConfig::mutableForTests() = saved_;
  }

  template <class T>
  T inMain(const std::function<T()>& read) {
    main_->makeCurrent();
    T value = read();
    tool_->makeCurrent();
    return value;
  }

  BuildConfig saved_;
  std::unique_ptr<base::WindowScope> main_;
  std::unique_ptr<base::WindowScope> tool_;
};

TEST_F(WindowStartupTest, TheMainWindowAnswersFromItsPanelAndItsLogin) {
  using State = EnumAIState;
  for (State state :
       {State::Normal, State::GetImage, State::PushImage, State::Generating, State::Uploading, State::Sorting}) {
    SCOPED_TRACE(enumAIStateText(state).toStdString());
    main_->makeCurrent();
    AIPanelManager::instance().genState = state;
    tool_->makeCurrent();
    EXPECT_EQ(base::runToCompletion(GrpcWindowChannel::checkAIIsGenerating(), kWaitMs), state != State::Normal);
  }
  for (AIOperateKey key : GlobalConst::aiOperateList()) {
    SCOPED_TRACE(aiOperateKeyName(key).toStdString());
    main_->makeCurrent();
    AIPanelManager::instance().aiParams.operation = key;
    tool_->makeCurrent();
    EXPECT_EQ(base::runToCompletion(GrpcWindowChannel::getCurrentAIOperate(), kWaitMs), key);
  }

  // Before any login the lists are empty; afterwards they are the login's, in their order.
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs).empty());
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::getPromptTypeList(), kWaitMs).empty());
  main_->makeCurrent();
  services_factory::of<AccountManager>().setLoginData(loginWith(QStringLiteral("https://web.example")));
  tool_->makeCurrent();
  const std::vector<MixType> styles = base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].name, QStringLiteral("ink"));
  EXPECT_EQ(styles[1].id, 2);
  EXPECT_EQ(ArtStyleManager::instance().styleTypes.size(), 2u);
  const std::vector<PromptTypeItem> prompts = base::runToCompletion(GrpcWindowChannel::getPromptTypeList(), kWaitMs);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].toJson(), loginWith(QString()).prompt_type[0].toJson());
}

TEST_F(WindowStartupTest, AToolWindowsPromptCallsTakeTheMainWindowsParametersInItsOrder) {
  const Json mainParams = inMain<Json>([] {
    // Set apart from the tool window's own parameters.
    NetXManager::current().commonParams["lang"] = "en_US";
    NetXManager::current().updateToken(QStringLiteral("main-token"));
    return NetXManager::current().commonParams;
  });
  const std::optional<Json> received = base::runToCompletion(NetXManager::current().mainWindowParams(), kWaitMs);
  ASSERT_TRUE(received.has_value());
  // The token stays in the main window: the port is open to every local process.
  Json expected = mainParams;
  expected["token"] = "";
  EXPECT_EQ(received->dump(), expected.dump());
  EXPECT_NE(received->dump(), NetXManager::current().commonParams.dump());
}

TEST_F(WindowStartupTest, WebAddressesFollowTheWindowsLogin) {
  const QString defaultHost = Constants::webUrl();
  main_->makeCurrent();
  EXPECT_TRUE(Constants::register_().startsWith(defaultHost + "/index.html?v="));
  services_factory::of<AccountManager>().setLoginData(loginWith(QStringLiteral("https://web.example")));
  EXPECT_TRUE(Constants::register_().startsWith("https://web.example/index.html?v="));
  EXPECT_TRUE(Constants::forgetPassword().startsWith("https://web.example/index.html?scheme=forgetPassword&v="));
  EXPECT_TRUE(Constants::aboutUs().startsWith("https://web.example/index.html?v="));
  EXPECT_EQ(Constants::invitation(), "https://web.example/index.html?sfrom=");
  // A login without a web host keeps the default.
  services_factory::of<AccountManager>().setLoginData(loginWith(QString()));
  EXPECT_EQ(Constants::invitation(), defaultHost + "/index.html?sfrom=");

  // The tool window holds no login record: its pages go to the default host.
  tool_->makeCurrent();
  EXPECT_EQ(Constants::invitation(), defaultHost + "/index.html?sfrom=");
}

TEST_F(WindowStartupTest, ThePickerRefusesAnInstallationTheUserHasAlreadyAddedInAnyWindow) {
  // Saved by another window; neither of these windows has opened its Photoshop screens.
  const QString added = QStringLiteral("/opt/Adobe Photoshop 2024/Photoshop.exe");
  QFile file(usrPath() + QStringLiteral("/photoshop_setting_config.json"));
  ASSERT_TRUE(QDir().mkpath(usrPath()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(Json{
      {"photoshops", {{{"path", added.toStdString()}, {"name", "2024"}, {"dir", "/opt"}, {"exec", "Photoshop.exe"}}}},
      {"current_name", "2024"},
      {"current_index", 0}}.dump()));
  file.close();
  for (base::WindowScope* window : {main_.get(), tool_.get()}) {
    window->makeCurrent();
    SCOPED_TRACE(window->windowId());
    EXPECT_FALSE(FilePickerUtils::checkPSExecutable(added));
    EXPECT_TRUE(FilePickerUtils::checkPSExecutable(QStringLiteral("/opt/Adobe Photoshop 2025/Photoshop.exe")));
  }
  file.remove();
}

}  // namespace

TEST_F(WindowStartupTest, ABackRequestAsksToQuitAgainAfterTheQuestionWasDismissedOnItsMask) {
  main_->makeCurrent();
  // One page, so a back request has nothing to pop and asks instead.
  RouterX::routePages() = {{QStringLiteral("only"), [](const router_wrapper::RouteSettings&) { return new QWidget; }}};
  QWidget window;
  window.resize(400, 700);
  auto* navigator = new router_wrapper::Navigator(&window);
  navigator->resize(window.size());
  navigator->attachKey(router_x::globalNavigatorKey());
  navigator->showInitialRoute(QStringLiteral("only"));
  OverlayHost* overlay = installOverlay(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The bridge the platform object answers the native side with.
  platform::PlatformCaller bridge;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bridge.onBackPressed();
    ASSERT_EQ(overlay->dialogCount(), 1);
    EXPECT_NE(qobject_cast<dialogs::CommonCenterDialog*>(overlay->topDialogView()), nullptr);
    // A tap on the mask, beside the panel, as the designer makes it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    ASSERT_EQ(overlay->dialogCount(), 0);
    EXPECT_FALSE(bridge.isQuitDialogShowing);
  }
  // While it shows, a second request does not stack a second question.
  bridge.onBackPressed();
  bridge.onBackPressed();
  EXPECT_EQ(overlay->dialogCount(), 1);
}
