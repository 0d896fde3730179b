/*
 * Implements the cloud test helpers: a fake account that counts refreshes and answers the record a
 * test chose, a builder for token records, and a fixture. The fixture opens a window scope, saves
 * the build's service settings, registers the fake account and a Linux platform, and turns on
 * console recording. TearDown restores the saved settings before dropping the scope. `logged`
 * searches the recorded console lines.
 */
#include "tests/app/cloud/cloud_test_support.h"

#include "app/global/build_config.h"
#include "app/platform/platform_manager.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/services_wrapper/services_factory.h"

namespace cloud_test {

QCoro::Task<std::optional<Json>> FakeCloudAccount::fetchQiniuToken() {
  // Each call is counted so a test can tell whether a refresh happened; the stored answer, empty
  // or not, is returned as it stands.
  ++refreshCalls;
  std::optional<Json> answer = refreshAnswer;  // a copy: the task takes its result by moving
  co_return answer;
}

// Builds the four-field record the account stores; for example tokenRecord("t", 0) gives token
// "t", expired 0, and the header's default base and directory.
Json tokenRecord(const QString& token, qint64 expiredSeconds, const QString& base, const QString& dir) {
  return {{"token", token.toStdString()},
          {"expired", expiredSeconds},
          {"domain_base", base.toStdString()},
          {"domain_dir", dir.toStdString()}};
}

void CloudFixture::SetUp() {
  scope_ = std::make_unique<base::WindowScope>(0);
  // These are saved before any test changes them, so TearDown can put them back.
  savedTestService_ = BuildConfig::get().testService;
  savedExtra_ = BuildConfig::get().extra;
  account_ = std::make_shared<FakeCloudAccount>();
  services_factory::registerInstance<cloud::CloudAccountProvider>(account_);
  // Every test starts on Linux until it calls useSystem itself.
  useSystem(OsKind::linux);
  log_wrapper::ConsoleStorage::shared().enabled = true;
}

void CloudFixture::TearDown() {
  BuildConfig::mutableForTests().testService = savedTestService_;
  BuildConfig::mutableForTests().extra = savedExtra_;
  scope_.reset();
}

void CloudFixture::useSystem(OsKind os) {
  // Registration keeps the first builder, so the platform is looked up through a holder.
  auto manager = std::make_shared<platform::PlatformManager>(os);
  // Removing the entry keyed by the manager's type name makes room for the new instance, so a
  // second call within one test really switches the system.
  services_factory::registry().serviceBuilderFactories.erase(
      std::string(base::TypeName<platform::PlatformManager>::value));
  services_factory::registerInstance<platform::PlatformManager>(manager);
}

bool CloudFixture::logged(const QString& fragment) const {
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    // This is a substring match: any recorded line that contains the fragment counts.
    if (item.message.contains(fragment)) return true;
  }
  return false;
}

}  // namespace cloud_test
