// Each tool window started by the product's own start-up and then ended with its scope, as its process
// ends: the sanitisers see whatever the window's teardown reaches after it was freed.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "app/entry_page/app_startup.h"
#include "app/global/build_config.h"
#include "app/grpc/window_secret.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/entry_page/main_window_start.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/app/multi_window/hub_test_access.h"

namespace {

using grpc_test::kWaitMs;
using multi_window::EnumWindow;

// A main window with its services and hub, and what the hub hands a window it starts.
class ToolWindowTeardownTest : public ::testing::TestWithParam<EnumWindow> {
 protected:
  void SetUp() override {
    saved_ = BuildConfig::get();
    main_ = entry_page_test::startMainWindowOnLoopback();
    multi_window::HubOptions options;
    options.serverName = dir_.path() + QStringLiteral("/hub");
    hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
    ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
    QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowRegistered,
                     [this](int id) { registered_.push_back(id); });
    QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowClosed,
                     [this](int id) { closed_.push_back(id); });

    const int id = GetParam().id();
    qputenv(multi_window::kHubNameEnvironmentVariable, options.serverName.toUtf8());
    // What the hub hands a window it starts, which the window keeps as main() does.
    multi_window::holdRegistrationToken(multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, id));
    ps_link::adoptToolWindowSecret(ps_link::mainWindowSecret());
  }
  void TearDown() override {
    tool_.reset();
    main_->makeCurrent();
    hub_.reset();
    main_.reset();
    qunsetenv(multi_window::kHubNameEnvironmentVariable);
    multi_window::holdRegistrationToken(QString());
    ps_link::adoptToolWindowSecret(QString());
    BuildConfig::mutableForTests() = saved_;
  }

  BuildConfig saved_;
  QTemporaryDir dir_;
  std::unique_ptr<base::WindowScope> main_;
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
  std::unique_ptr<base::WindowScope> tool_;
  std::vector<int> registered_;
  std::vector<int> closed_;
};

TEST_P(ToolWindowTeardownTest, TheWindowEndsWithItsScopeWithoutTouchingWhatIsGone) {
  const EnumWindow window = GetParam();
  const QString startText = QStringLiteral(R"({"windowName":"%1","args":null})").arg(window.windowName());
  tool_ = std::make_unique<base::WindowScope>(window.id());
  ASSERT_TRUE(base::runToCompletion(
      app_startup::runSubApp({QStringLiteral("multi_window"), QString::number(window.id()), startText}), kWaitMs));
  ASSERT_TRUE(base::processEventsUntil([&] { return !registered_.empty(); }, kWaitMs));
  EXPECT_EQ(registered_, std::vector<int>{window.id()});

  // The window's process ends: its scope goes, page and services with it.
  tool_.reset();
  main_->makeCurrent();
  EXPECT_TRUE(base::processEventsUntil([&] { return !closed_.empty(); }, kWaitMs));
  EXPECT_EQ(closed_, std::vector<int>{window.id()});
}

std::vector<EnumWindow> toolWindows() {
  std::vector<EnumWindow> windows;
  for (const EnumWindow& window : EnumWindow::values()) {
    if (window.isToolWindow()) windows.push_back(window);
  }
  return windows;
}

INSTANTIATE_TEST_SUITE_P(EveryToolWindow, ToolWindowTeardownTest, ::testing::ValuesIn(toolWindows()),
                         [](const ::testing::TestParamInfo<EnumWindow>& info) {
                           return info.param.windowName().toStdString();
                         });

}  // namespace
