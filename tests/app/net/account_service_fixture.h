#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QStringList>
#include <QWidget>

#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/net/net_x_manager.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_account_service/fake_account_service.h"

// A window whose account service is the loopback stand-in, with its common parameters taken.
class AccountServiceFixture : public ::testing::Test {
 protected:
  static inline const QStringList kCommonKeys = {"appversion", "version_name", "platform", "os", "lang", "token"};

  void SetUp() override;
  void TearDown() override;

  // A shown window with toasts, for the cases that look at them.
  void showWindowWithToasts();
  // The text of the toast showing now, or nothing.
  std::optional<QString> shownToast() const;
  QStringList logLines() const;

  template <class T>
  T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task), 20000);
  }

  base::WindowScope scope;
  fake_account_service::FakeAccountService service;
  BuildConfig savedConfig;
  std::unique_ptr<QWidget> root;
  OverlayHost* overlay = nullptr;
};

// A main-window answer to a tool window's request for common parameters.
QCoro::Task<std::optional<Json>> answerWith(std::optional<Json> params);
