/*
 * Prepares each account-service test. SetUp saves the build configuration, sends logs to the
 * console store, starts the fake service and points the configuration at it. It then gives the
 * current NetXManager an OS and a token source and runs initParams, so common parameters exist
 * before any call. TearDown destroys any window first and then restores the saved configuration.
 */
#include "tests/app/net/account_service_fixture.h"

#include <QTest>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/ui_services/toast_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"

void AccountServiceFixture::SetUp() {
  // Saved before pointBuildConfigHere overwrites it, so TearDown can put it back.
  savedConfig = BuildConfig::get();
  LogX::setPlatformOutput(false);
  // logLines reads messages from ConsoleStorage, so logging must reach it instead of platform
  // output.
  log_wrapper::ConsoleStorage::shared().enabled = true;
  service.start();
  service.pointBuildConfigHere();
  NetXManager::current().setOs(OsKind::windows);
  NetXManager::current().setTokenSource([] { return QStringLiteral("stored-token"); });
  // Runs after the OS and token source are set, because the common parameters carry both.
  run(NetXManager::current().initParams());
}

void AccountServiceFixture::TearDown() {
  // The window goes first, while the fixture's other members still live.
  root.reset();
  BuildConfig::mutableForTests() = savedConfig;
}

void AccountServiceFixture::showWindowWithToasts() {
  registerUIX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  root = std::make_unique<QWidget>();
  root->resize(400, 700);
  overlay = installOverlay(root.get());
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
}

std::optional<QString> AccountServiceFixture::shownToast() const {
  // overlay stays null until showWindowWithToasts runs, so no toast can be showing.
  if (!overlay) return std::nullopt;
  for (auto* toast : overlay->findChildren<ToastView*>()) {
    if (toast->isVisible()) return toast->text();
  }
  return std::nullopt;
}

QStringList AccountServiceFixture::logLines() const {
  QStringList lines;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) lines << item.message;
  return lines;
}

// Completes at once with the given value, standing in for a main window's answer without any
// waiting.
QCoro::Task<std::optional<Json>> answerWith(std::optional<Json> params) { co_return params; }
