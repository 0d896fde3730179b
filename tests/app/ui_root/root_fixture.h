#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "app/global/build_config.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/window_scope.h"
#include "foundation/router_wrapper/navigator.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "testing/fake_log_service/fake_log_service.h"

namespace ui_root_test {

// Bounds a broken run only; the tests wait for what they expect.
inline constexpr int kWaitMs = 30000;

// The main window as its start-up screens see it: an empty user folder, the account service and the
// usage log as loopback stand-ins, the window's toasts and loading overlay, and a navigator on the
// product's "splash" and "login" pages. The main frame is another screen's: "index" opens a plain page.
class RootFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Shows the navigator's first page.
  void showRoute(const QString& name);
  // The route names on the navigator, bottom first.
  QStringList routeNames() const;
  // The page of the top route.
  QWidget* topPage() const;
  bool waitUntil(const std::function<bool()>& condition, int waitMs = kWaitMs);
  // The usage events that reached the log endpoint, as "e|ev".
  QStringList usageEvents() const;
  QString toastText() const;
  // Stores a user as an earlier login did.
  void storeToken(const QString& token);

  base::WindowScope scope_{0};
  BuildConfig savedConfig_;
  QTemporaryDir dir_;
  fake_account_service::FakeAccountService service_;
  fake_log_service::FakeLogService logService_;
  std::unique_ptr<QWidget> root_;
  router_wrapper::Navigator* navigator_ = nullptr;
  OverlayHost* overlay_ = nullptr;
};

}  // namespace ui_root_test
