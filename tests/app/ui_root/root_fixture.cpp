#include "tests/app/ui_root/root_fixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include "app/entity/login_entity.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "app/net/net_x_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/ps/ps_client.h"
#include "app/ui/login/account_login_page.h"
#include "app/ui/splash/splash_page.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace ui_root_test {
namespace {

template <class T>
T runTask(QCoro::Task<T>&& task) {
  return base::runToCompletion(std::move(task), kWaitMs);
}

class RootDevice : public DeviceInfoSource {
 public:
  OsKind os() const override { return OsKind::windows; }
  WindowsDeviceInfo windowsInfo() const override { return {10, "2009", "00330-80000-00000-AA123"}; }
  MacDeviceInfo macInfo() const override { return {}; }
};

}  // namespace

void RootFixture::SetUp() {
  savedConfig_ = BuildConfig::get();
  BuildConfig::mutableForTests().isReleaseMode = false;
  BuildConfig::mutableForTests().testService = false;
  LogX::setPlatformOutput(false);
  ASSERT_TRUE(dir_.isValid());
  QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
  runTask(storage_wrapper::SP::init(QStringLiteral("root")));
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  runTask(I18N::initCurrentLang());
  runTask(I18N::LoadLangCfg());

  service_.start();
  service_.pointBuildConfigHere();
  // The login names the scripts this build carries, so provisioning stays on this machine.
  Json login = fake_account_service::FakeAccountService::defaultData(QString::fromLatin1(ApiPath::login));
  login["baseInfo"]["version_jsx"] = BuildConfig::get().jsxVersion;
  service_.setData(QString::fromLatin1(ApiPath::login), login);
  NetXManager::current().setOs(OsKind::windows);
  auto account = std::make_shared<AccountManager>(dir_.path());
  services_factory::registerInstance<AccountManager>(account);
  NetXManager::current().setTokenSource(accountTokenSource(account));
  runTask(NetXManager::current().initParams());

  logService_.start();
  logService_.pointBuildConfigHere();
  auto usage = std::make_shared<AliLog>(
      std::make_shared<RootDevice>(), [] { return std::int64_t(1700000000); }, 24 * 3600 * 1000);
  runTask(usage->UpdateAppInfo());
  services_factory::registerInstance<AliLog>(usage);
  RegisterPSClient();

  registerUIX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(0.7);
  root_ = std::make_unique<QWidget>();
  root_->resize(350, 672);
  auto* layout = new QVBoxLayout(root_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new router_wrapper::Navigator(root_.get());
  navigator_->attachKey(router_x::globalNavigatorKey());
  layout->addWidget(navigator_);
  overlay_ = installOverlay(root_.get());
  RouterX::routePages() = {
      {QStringLiteral("splash"), [](const router_wrapper::RouteSettings& s) { return new SplashPage(s); }},
      {QStringLiteral("index"),
       [](const router_wrapper::RouteSettings&) {
         auto* page = new QWidget;
         page->setObjectName(QStringLiteral("indexStub"));
         return page;
       }},
      {QStringLiteral("login"), [](const router_wrapper::RouteSettings& s) { return new AccountLoginPage(s); }},
  };
  root_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
}

void RootFixture::TearDown() {
  root_.reset();
  // Background work of the pages (provisioning, usage sends) ends before the stand-ins go.
  base::processEventsUntil([] { return false; }, 50);
  BuildConfig::mutableForTests() = savedConfig_;
}

void RootFixture::showRoute(const QString& name) { navigator_->showInitialRoute(name); }

QStringList RootFixture::routeNames() const {
  QStringList names;
  for (const auto* route : navigator_->routes()) names << route->settings().name;
  return names;
}

QWidget* RootFixture::topPage() const {
  const auto* route = navigator_->currentRoute();
  return route ? route->page() : nullptr;
}

bool RootFixture::waitUntil(const std::function<bool()>& condition, int waitMs) {
  return base::processEventsUntil(condition, waitMs);
}

QStringList RootFixture::usageEvents() const {
  QStringList events;
  for (const auto& event : logService_.events()) events << event.value("e") + QLatin1Char('|') + event.value("ev");
  return events;
}

QString RootFixture::toastText() const { return overlay_->toast() ? overlay_->toast()->text() : QString(); }

void RootFixture::storeToken(const QString& token) {
  UserInfo user;
  user.token = token;
  user.uuid = QStringLiteral("u-stored");
  // A fresh manager, as the next start of the window reads the stored entry.
  AccountManager(dir_.path()).saveUserInfo(user);
  base::processEventsUntil([] { return false; }, 20);
}

}  // namespace ui_root_test
