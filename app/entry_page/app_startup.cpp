#include "app/entry_page/app_startup.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include "app/cloud/assets_manager.h"
#include "app/entry_page/entry_page.h"
#include "app/entry_page/main_window_ps_data.h"
#include "app/entry_page/platform_initial.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/grpc/ps_link_startup.h"
#include "app/grpc/window_secret.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_cloud_provider.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "app/manager/store_usage_log.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_entry.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_map.h"
#include "app/multi_window/window_message_handler.h"
#include "app/multi_window/window_methods.h"
#include "app/net/net_x_manager.h"
#include "app/photoshop/photoshop_config.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/photoshop/ps_path.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/plateform_adapter/window_adapter.h"
#include "app/plateform_adapter/window_close_service.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/platform/platform_manager.h"
#include "app/ps/ps_client.h"
#include "app/routes/routes.h"
#include "app/tool_windows/frame/tool_window_view.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/console.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/secret_protector/protected_entry_codec.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace app_startup {
namespace {
using plateform_adapter::ScreenAdapter2;

// Services both kinds of window register the same way.
QCoro::Task<void> initStore() {
  // The login entries are sealed on disk; every window of the user opens them with the same key.
  storage_wrapper::SP::setEntryCodec(secret_protector::ProtectedEntryCodec::forCurrentUser());
  co_await storage_wrapper::SP::init(BuildConfig::get().storeKeyText);
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
}

void registerPlatformManager() {
  auto manager = std::make_shared<platform::PlatformManager>();
  services_factory::register_<platform::PlatformManager>([manager] { return manager; });
}

// The platform's back request, once no page is left to pop, asks whether to quit. The caller is the
// window's platform bridge, which lives as long as the window. Its "showing" flag is cleared however
// the dialog goes, a tap on the mask included, or the next back request would find it still set.
void installQuitDialog() {
  platform::PlatformCaller::setQuitDialogPresenter([](platform::PlatformCaller& caller) {
    platform::PlatformCaller* bridge = &caller;
    dialogs::TipDialogWidgets::showQuitDialog(
        [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }, {},
        [bridge] { bridge->isQuitDialogShowing = false; });
  });
}

QCoro::Task<void> registerAssetsManager() {
  auto assets = std::make_shared<cloud::AssetsManager>();
  co_await assets->init();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
}

// One account manager per window; cloud storage, the HTTP layer and the web addresses read the
// login through it.
std::shared_ptr<AccountManager> registerAccountManager() {
  auto account = std::make_shared<AccountManager>();
  services_factory::registerInstance<AccountManager>(account);
  services_factory::registerInstance<cloud::CloudAccountProvider>(std::make_shared<AccountCloudProvider>(account));
  NetXManager::current().setTokenSource(accountTokenSource(account));
  Constants::setWebHostProvider([weak = std::weak_ptr<AccountManager>(account)] {
    const auto manager = weak.lock();
    return manager ? manager->getWebHost() : QString();
  });
  return account;
}

// Whether the user's Photoshop list holds the path: the window's list, and the saved file for a window
// whose screens have not loaded it (or that another window has added to since).
bool photoshopListHolds(const QString& path) {
  auto& manager = photoshop::PhotoshopSettingManager::instance();
  if (manager.checkPsExist(path)) return true;
  const SharedJsonStore::FileRead read = manager.readFile();
  if (read.status != SharedJsonStore::ReadStatus::ok) return false;
  try {
    const auto saved = photoshop::PhotoshopSettingConfig::fromJson(read.json);
    return !saved.isEmpty() && saved.indexOfPath(photoshop::PsPath::normalized(path, manager.os())) >= 0;
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("photoshop_setting_config.json 无法读取：") + QString::fromUtf8(e.what()));
    return false;
  }
}

// The file picker refuses an installation the user's list already holds, in every window from its start.
// The window's manager is made first: making it installs a check of its loaded list only.
void installPhotoshopCheck() {
  photoshop::PhotoshopSettingManager::instance();
  FilePickerUtils::setPsExistCheck(&photoshopListHolds);
}

// Tool windows' prompt calls carry the main window's parameters first, in its order.
QCoro::Task<std::optional<Json>> mainWindowCommonParams() {
  co_return co_await ps_link::GrpcWindowChannel::getCommonParams();
}

QCoro::Task<std::shared_ptr<AliLog>> registerAliLog() {
  auto log = std::make_shared<AliLog>();
  co_await log->UpdateAppInfo();
  services_factory::registerInstance<AliLog>(log);
  co_return log;
}

// The runner is registered before the account manager; it reads the login through it at each use.
void registerPsClient() {
  RegisterPSClient(PsLoginSource{[] { return services_factory::of<AccountManager>().getBaseInfo(); },
                                 [] { return services_factory::of<AccountManager>().getQiniuToken().domain; }});
}

void applyConsoleSwitch() { log_wrapper::Console::logEnabled(BuildConfig::get().consoleSwitch); }

// New tool windows take the screen scale of the window that opens them.
QCoro::Task<QSizeF> scaledWindowSize(QSizeF designSize, bool withPixelRatio) {
  return ScreenAdapter2::instance().calScaledWindowSize(designSize, withPixelRatio);
}

// The main window's process serves the window hub; a second main window cannot take it over. Calls
// from tool windows reach this window's bus for as long as the hub serves, whichever screen shows: a
// tool window left open over a sign-out still asks the main window to mask itself or come forward.
// The main window keeps a spare tool-window process; the debug path, which opens one window only,
// does not.
std::shared_ptr<multi_window::MultiWindowHub> startHub(bool withSpare) {
  multi_window::HubOptions options;
  if (withSpare) options.spareWindowDelayMs = multi_window::kSpareWindowDelayMs;
  auto hub = std::make_shared<multi_window::MultiWindowHub>(options);
  if (!hub->listen()) throw std::runtime_error("cannot serve the window hub: " + hub->errorString().toStdString());
  services_factory::registerInstance<multi_window::MultiWindowService>(hub);
  multi_window::installWindowMessageHandler();
  multi_window::launchSettings().sizing = &scaledWindowSize;
  return hub;
}

// A developer's hook of non-release builds: the overrides file may name a command that each tool window
// starts once it is up, so that what such a window hands to the programs it starts (Photoshop, a
// browser, an installer) can be seen.
void startDebugChild() {
  const Json& extra = BuildConfig::get().extra;
  const auto it = extra.find("toolWindowDebugChild");
  if (it == extra.end() || !it->is_array() || it->empty()) return;
  QStringList command;
  for (const Json& part : *it) {
    if (!part.is_string()) return;
    command << QString::fromStdString(part.get<std::string>());
  }
  const QString program = command.takeFirst();
  if (!QProcess::startDetached(program, command)) LogX::w(QStringLiteral("debug child not started: ") + program);
}

struct ToolWindowShell {
  std::unique_ptr<multi_window::_MultiSubWindow> shell;
};

// How long after a tool window's first paint gRPC is started in the background.
constexpr int kPrepareGrpcAfterPaintMs = 500;

// The developer's trace of when a tool window first shows its page, beside the trace of the calls it
// receives: the wall-clock time lets whoever opened the window see how long the opening took (the
// window-open benchmark reads it), and the process id where to look for its memory. Some time after it,
// gRPC is started in the background.
class FirstPaintTrace : public QObject {
 public:
  FirstPaintTrace(int windowId, QWidget* window) : QObject(window), windowId_(windowId) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      multi_window::traceLine(QStringLiteral("multi-window: window %1 first paint at %2 ms, process %3")
                                  .arg(QString::number(windowId_), QString::number(QDateTime::currentMSecsSinceEpoch()),
                                       QString::number(QCoreApplication::applicationPid())));
      // Once the page has settled: what it loads right after its first paint goes first.
      QTimer::singleShot(kPrepareGrpcAfterPaintMs, qApp, [] { ps_link::prepareGrpcInBackground(); });
      deleteLater();
    }
    return false;
  }

 private:
  int windowId_;
};
}  // namespace

QCoro::Task<void> main(QStringList args) {
  if (co_await runSubApp(args)) co_return;
  if (co_await debugRunSubApp()) co_return;
  co_await runMainApp();
}

QCoro::Task<bool> runSubApp(QStringList args) {
  if (args.isEmpty() || args.first() != QLatin1String("multi_window")) co_return false;
  // The hub handed the window its secret and token on its socket (see main()); neither is in the
  // environment the programs it starts inherit.
  const QString registrationToken = multi_window::takeRegistrationToken();
  ScreenAdapter2::instance().setUiFactor(plateform_adapter::kToolWindowUiFactor);
  const multi_window::MultiWindowStart start = multi_window::parseMultiWindowArgs(args);

  auto client = std::make_shared<multi_window::ToolWindowClient>(start.windowId, multi_window::hubNameFromEnvironment(),
                                                                 registrationToken);
  services_factory::registerInstance<multi_window::MultiWindowService>(client);
  multi_window::installWindowMessageHandler();
  // A tool window lives only as long as its hub accepts it.
  QObject::connect(client.get(), &multi_window::ToolWindowClient::hubLost, qApp, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  client->start();
  multi_window::launchSettings().sizing = &scaledWindowSize;

  co_await initSubApp();
  applyConsoleSwitch();
  const auto window = multi_window::EnumWindow::getEnumById(start.windowId);
  co_await ScreenAdapter2::instance().initialize(multi_window::windowParamsOf(window).designSize);

  // The page is built before its slot exists: what building it makes per window (the AI panel, the
  // managers its bloc holds on to) is then older than the shell and outlives it when the scope ends.
  auto shell = multi_window::multiWindowEntry(args);
  auto& holder = base::WindowScope::current().slot<ToolWindowShell>();
  holder.shell = std::move(shell);
  installOverlay(holder.shell.get());
  new FirstPaintTrace(start.windowId, holder.shell.get());
  QObject::connect(holder.shell.get(), &multi_window::_MultiSubWindow::closed, qApp, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  // A window's page frame tells the main window that the window is open and when it comes forward; a
  // window without a page is told for here, so the main window still covers itself while it is open.
  if (!tool_frame::hasToolWindowFrame(holder.shell->page())) {
    QObject::connect(holder.shell.get(), &multi_window::_MultiSubWindow::activated, holder.shell.get(), [] {
      multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kMultiWindowOnFocus));
    });
    multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kDisableMainControl));
  }
  startDebugChild();
  co_return true;
}

QCoro::Task<bool> debugRunSubApp() {
  const QString name = BuildConfig::get().debugWindowName;
  if (name == QLatin1String("Null")) co_return false;
  for (const auto& window : multi_window::EnumWindow::values()) {
    if (window.windowName() != name) continue;
    // This process then only serves the hub for that one tool window; it shows no main window.
    auto& holder = base::WindowScope::current().slot<std::shared_ptr<multi_window::MultiWindowHub>>();
    holder = startHub(false);
    QApplication::setQuitOnLastWindowClosed(false);
    // This process has nothing else to show: it ends with its window.
    const int id = window.id();
    QObject::connect(
        holder.get(), &multi_window::MultiWindowHub::windowClosed, qApp,
        [id](int closedId) {
          if (closedId == id) QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    co_await multi_window::launchMultiWindow(window);
    co_return true;
  }
  throw std::runtime_error("unknown debug window " + name.toStdString());
}

QCoro::Task<void> runMainApp() {
  auto& screen = ScreenAdapter2::instance();
  screen.setUiFactor(0.7);
  const double k = BuildConfig::get().mainDesignFactor;
  const QSizeF design(500 * k, 960 * k);
  co_await screen.initialize(design);
  const QSizeF windowSize = co_await screen.calScaledWindowSize(design, false);

  // The window exists before its options so the window manager has one to prepare; its root view
  // comes once the services are registered.
  auto* window = new QWidget();
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Lumetra"));
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  const QPointer<QWidget> guard(window);
  plateform_adapter::WindowManager::instance().attach(window);
  auto& hub = base::WindowScope::current().slot<std::shared_ptr<multi_window::MultiWindowHub>>();
  hub = startHub(true);
  hub->attachWindow(window);
  // However the main window closes, its tool windows are told to close first.
  services_factory::registerInstance<plateform_adapter::WindowCloseService>(
      std::make_shared<plateform_adapter::WindowCloseService>(
          window, [weak = std::weak_ptr<multi_window::MultiWindowHub>(hub)] {
            if (const auto live = weak.lock()) live->closeAllWindows();
          }));
  co_await plateform_adapter::WindowAdapter::setSize({windowSize.width(), windowSize.height(), false, nullptr});
  co_await initApp();
  applyConsoleSwitch();
  // The window is shown by its ready step and can be closed while the services are still starting.
  if (!guard) co_return;
  guard->layout()->addWidget(new EntryPage(guard));
}

// The main window's services, strictly in this order.
QCoro::Task<void> initApp() {
  Routes::initRoutes();  // 1. routes
  co_await initStore();  // 2. key-value store
  {                      // 3.-5. JSX channel, event server, JSX client, Photoshop client
    const auto& c = BuildConfig::get();
    co_await ps_link::startMainWindowPsLink(c.jsxHost, c.jsxPort, c.psEventHost, c.psEventPort);
    registerPsClient();
  }
  platform::registerPlatform();                   // 6. platform object
  installQuitDialog();                            //    and the quit dialog of its back request
  registerPlatformManager();                      // 7. platform manager
  const auto account = registerAccountManager();  // 8. account manager
  co_await I18N::initCurrentLang();               // 9. current language and language tables
  co_await I18N::LoadLangCfg();
  co_await NetXManager::current().initParams();  // 10. HTTP parameters manager
  co_await registerAssetsManager();              // 11. assets manager with its cloud storage
  registerUIX();                                 // 12. HTTP service, toasts and dialogs, image loader
  widgets::registerImageLoaderX();
  base::launch(services_factory::of<platform::PlatformManager>().checkEnv(),  // 13. not awaited
               QStringLiteral("environment check"));
  const auto log = co_await registerAliLog();  // 14. usage log
  StoreUsageLog::setSender(aliLogSender(log));
  installPhotoshopCheck();
  // Tool windows ask for the login's lists and hand their usage events over the event server.
  ps_link::PsEventDataProvider::install(std::make_shared<MainWindowPsData>(account, log));
}

// A tool window's services: platform objects before the gRPC clients, no server, no environment check.
QCoro::Task<void> initSubApp() {
  Routes::initRoutes();          // 1. routes
  co_await initStore();          // 2. key-value store
  platform::registerPlatform();  // 3. platform object
  installQuitDialog();           //    and the quit dialog of its back request
  registerPlatformManager();     // 4. platform manager
  {                              // 5.-7. Photoshop event client, JSX client, Photoshop client
    const auto& c = BuildConfig::get();
    ps_link::startToolWindowPsLink(c.jsxHost, c.jsxPort, c.psEventHost, c.psEventPort);
    registerPsClient();
  }
  registerAccountManager();          // 8. account manager
  co_await I18N::initCurrentLang();  // 9. current language and language tables
  co_await I18N::LoadLangCfg();
  co_await NetXManager::current().initParams();  // 10. HTTP parameters manager
  NetXManager::current().setMainParamsSource(&mainWindowCommonParams);
  co_await registerAssetsManager();  // 11. assets manager with its cloud storage
  registerUIX();                     // 12. HTTP service, toasts and dialogs, image loader
  widgets::registerImageLoaderX();
  co_await registerAliLog();  // 13. usage log
  installPhotoshopCheck();
  // The stores' usage events go to the main window's log.
  StoreUsageLog::setSender(
      [](const QString& event, const QString& value) { ps_link::GrpcWindowChannel::sendAliLog(event, value); });
}

}  // namespace app_startup
