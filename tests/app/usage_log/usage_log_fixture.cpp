#include "tests/app/usage_log/usage_log_fixture.h"

#include <QFile>

#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"

namespace {
void openStore() {
  base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("usage")));
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
}
}  // namespace

void UsageLogTest::SetUp() {
  savedConfig_ = BuildConfig::get();
  QFile::remove(storage_wrapper::PreferencesFile::defaultPath());
  scope = std::make_unique<base::WindowScope>(0);
  LogX::setPlatformOutput(false);
  log_wrapper::ConsoleStorage::shared().enabled = true;
  openStore();
  account = std::make_shared<AccountManager>(folder.path());
  services_factory::registerInstance<AccountManager>(account);
  logService.start();
  logService.pointBuildConfigHere();
}

void UsageLogTest::TearDown() {
  account.reset();
  scope.reset();
  BuildConfig::mutableForTests() = savedConfig_;
}

std::shared_ptr<AliLog> UsageLogTest::makeLog(OsKind os) {
  device.system = os;
  auto log = std::make_shared<AliLog>(
      std::make_shared<FakeDevice>(device), [this] { return now; }, kNoTimerTickMs);
  run(log->UpdateAppInfo());
  return log;
}

void UsageLogTest::storeUser(const QString& uuid, std::int64_t createTime) {
  account->saveUserInfo(UserInfo{"secret-token", uuid, "", createTime});
}

fake_log_service::TrackedEvent UsageLogTest::sendAndReceive(AliLog& log, const QString& e, const QString& ev) {
  const int before = logService.events().size();
  log.Send(e, ev);
  // A retried earlier request may land before or after it, so look for this event itself.
  std::optional<fake_log_service::TrackedEvent> found;
  const auto arrived = [&] {
    const auto events = logService.events();
    for (int i = before; i < events.size() && !found; ++i) {
      if (events[i].value("e") == e && events[i].value("ev") == ev) found = events[i];
    }
    return found.has_value();
  };
  if (!base::processEventsUntil(arrived, 10000)) {
    ADD_FAILURE() << "the event " << e.toStdString() << " did not arrive";
    return {};
  }
  return *found;
}

void UsageLogTest::reopenStore() {
  account.reset();
  scope = std::make_unique<base::WindowScope>(0);
  openStore();
  account = std::make_shared<AccountManager>(folder.path());
  services_factory::registerInstance<AccountManager>(account);
}
