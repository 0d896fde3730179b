#include "tests/app/account/account_fixture.h"

#include <QFile>

#include "app/global/constants.h"
#include "app/net/net_x_manager.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/secret_protector/protected_entry_codec.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"

void AccountTest::SetUp() {
  savedConfig_ = BuildConfig::get();
  QFile::remove(storage_wrapper::PreferencesFile::defaultPath());
  mainWindow_ = std::make_unique<base::WindowScope>(0);
  LogX::setPlatformOutput(false);
  log_wrapper::ConsoleStorage::shared().enabled = true;
  openStore();
  service.start();
  service.pointBuildConfigHere();
  run(NetXManager::current().initParams());
  account = std::make_shared<AccountManager>(folder.path());
  services_factory::registerInstance<AccountManager>(account);
}

void AccountTest::TearDown() {
  account.reset();
  toolWindow_.reset();
  mainWindow_.reset();
  BuildConfig::mutableForTests() = savedConfig_;
}

void AccountTest::openStore() {
  storage_wrapper::SP::setEntryCodec(secret_protector::ProtectedEntryCodec::forCurrentUser());
  run(storage_wrapper::SP::init(QStringLiteral("acct1")));
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
}

base::WindowScope& AccountTest::openToolWindow() {
  toolWindow_ = std::make_unique<base::WindowScope>(60);
  openStore();
  return *toolWindow_;
}

bool AccountTest::waitForStoredEntry(const QString& key) {
  const storage_wrapper::PreferencesFile file(storage_wrapper::PreferencesFile::defaultPath());
  return base::processEventsUntil([&] { return file.read().entries.contains(key.toStdString()); });
}

QString AccountTest::storeFileText() {
  QFile file(storage_wrapper::PreferencesFile::defaultPath());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

LoginEntity AccountTest::serviceLogin() {
  return LoginEntity::fromJson(fake_account_service::FakeAccountService::defaultData(ApiPath::login));
}

QStringList AccountTest::logLines() const {
  QStringList lines;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) lines << item.message;
  return lines;
}
