/*
 * Implements the shared fixtures for the language tests. Each WindowTest starts and ends with no
 * preferences file, so a stored language never leaks between tests. prepareWindow registers the SP
 * service and loads its cache for whichever window is current, and the log helpers filter the
 * console storage by type. TestAssetsTest points AssetX at a temporary folder and writes the four
 * tables there as compact JSON.
 */
#include "tests/app/l10n/l10n_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/l10n/asset_x.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"

namespace l10n_test {

// Blocks until the coroutine finishes; an exception from the task reaches the caller, which the
// damaged-table tests rely on.
void run(QCoro::Task<void>&& task) { base::runToCompletion(std::move(task)); }

void WindowTest::SetUp() {
  // Removed before the store is initialised so the new window starts from an empty file.
  QFile::remove(storage_wrapper::PreferencesFile::defaultPath());
  prepareWindow();
}

void WindowTest::TearDown() { QFile::remove(storage_wrapper::PreferencesFile::defaultPath()); }

void WindowTest::prepareWindow() {
  // Turned on so error and debug lines are kept for errorLogs and debugLogs.
  log_wrapper::ConsoleStorage::shared().enabled = true;
  // Run again for every new window, since the service and its cache belong to the current window.
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  run(storage_wrapper::SP::init(QStringLiteral("l10n-test")));
}

QStringList WindowTest::logs(log_wrapper::LogItemType type) {
  QStringList out;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    if (item.type == type) out << item.message;
  }
  return out;
}

QStringList WindowTest::errorLogs() { return logs(log_wrapper::LogItemType::error); }
QStringList WindowTest::debugLogs() { return logs(log_wrapper::LogItemType::debug); }

// Reads the file directly instead of the SP cache, so it shows only what was actually persisted.
Json WindowTest::storeEntries() {
  return storage_wrapper::PreferencesFile(storage_wrapper::PreferencesFile::defaultPath()).read().entries;
}

void TestAssetsTest::SetUp() {
  WindowTest::SetUp();
  ASSERT_TRUE(root.isValid());
  // The root is set before any table is written or loaded, so lookups read the test's files and
  // not the bundled ones.
  AssetX::setRoot(root.path());
}

void TestAssetsTest::writeAsset(const QString& assetPath, const Json& content) {
  const QString path = root.filePath(assetPath);
  // Creates assets/json/lang on first use; the file is flushed and closed when it goes out of
  // scope.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(content.dump()));
}

void TestAssetsTest::writeTables(const Json& zhCn, const Json& zhHk, const Json& enUs, const Json& img) {
  writeAsset(QStringLiteral("assets/json/lang/zh_CN.json"), zhCn);
  writeAsset(QStringLiteral("assets/json/lang/zh_HK.json"), zhHk);
  writeAsset(QStringLiteral("assets/json/lang/en_US.json"), enUs);
  writeAsset(QStringLiteral("assets/json/lang/img.json"), img);
}

// Goes through reloadLang so loading never writes the stored language.
void TestAssetsTest::loadAs(Lang lang) { run(I18N::reloadLang(l10n::LangExtension::code(lang))); }

}  // namespace l10n_test
