#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <QStringList>
#include <QTemporaryDir>

#include "app/global/build_config.h"
#include "app/manager/account_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_account_service/fake_account_service.h"

// A main window whose store seals the login entries as the product's does, whose account
// service is the loopback stand-in, and whose word-list folder is a fresh temporary one.
class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the current scope a window with the sealed store loaded from disk.
  static void openStore();
  // Plays a tool window started now: its own scope and store, loaded from what is on disk.
  base::WindowScope& openToolWindow();
  void backToMainWindow() { mainWindow_->makeCurrent(); }

  // Runs the event loop until the store file holds `key`.
  static bool waitForStoredEntry(const QString& key);
  static QString storeFileText();
  static LoginEntity serviceLogin();
  QStringList logLines() const;

  template <class T>
  static T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task), 20000);
  }

  QTemporaryDir folder;
  fake_account_service::FakeAccountService service;
  std::shared_ptr<AccountManager> account;

 private:
  BuildConfig savedConfig_;
  std::unique_ptr<base::WindowScope> mainWindow_;
  std::unique_ptr<base::WindowScope> toolWindow_;
};
