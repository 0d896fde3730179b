#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <QTemporaryDir>

#include "app/l10n/i18n.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_storage.h"

namespace l10n_test {

// One window with its key-value store ready, reading an empty preferences file.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes `scope` a window that can use the store: the SP service and its loaded cache.
  static void prepareWindow();
  static QStringList logs(log_wrapper::LogItemType type);
  static QStringList errorLogs();
  static QStringList debugLogs();
  static Json storeEntries();

  std::unique_ptr<base::WindowScope> scope = std::make_unique<base::WindowScope>();
};

// A window whose asset root is a temporary folder with tables the test writes.
class TestAssetsTest : public WindowTest {
 protected:
  void SetUp() override;

  void writeAsset(const QString& assetPath, const Json& content);
  void writeTables(const Json& zhCn, const Json& zhHk, const Json& enUs, const Json& img = Json::object());
  // Loads the tables for `lang` as a tool window would.
  static void loadAs(Lang lang);

  QTemporaryDir root;
};

void run(QCoro::Task<void>&& task);

}  // namespace l10n_test
