#include "tests/app/index/index_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_operate_key_label.h"
#include "app/cloud/assets_manager.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/multi_window/window_message_handler.h"
#include "app/net/net_x_manager.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/platform/platform_manager.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/support/stand_ins.h"

namespace index_test {
namespace {

// Bounds every awaited task in the fixture by kWaitMs.
template <class T>
T run(QCoro::Task<T>&& task) {
  return base::runToCompletion(std::move(task), kWaitMs);
}

QString userFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Usr");
}

// Creates the user folder if missing and truncates any earlier file with the same name.
void writeUserFile(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(userFolder());
  QFile file(userFolder() + QLatin1Char('/') + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
  file.write(bytes);
}

}  // namespace

// Never yields a token; SetUp instead fills account_->token with the upload token directly.
QCoro::Task<std::optional<Json>> IndexCloudAccount::fetchQiniuToken() { co_return std::nullopt; }

// Records every multi-window event on the global bus, in arrival order. The destructor cancels the
// subscription so the callback cannot run against a destroyed recorder.
WindowCallRecorder::WindowCallRecorder() {
  subscription_ = event_wrapper::registerGlobalEvent<multi_window::OnMultiWindowEvent>(
      [this](const multi_window::OnMultiWindowEvent& event) { events_.push_back(event); });
}

WindowCallRecorder::~WindowCallRecorder() { subscription_.cancel(); }

// Rescans the whole list on each pump, so an event recorded before the call is found too. Returns
// the first event with that method, or nullopt if none arrives within waitMs.
std::optional<multi_window::OnMultiWindowEvent> WindowCallRecorder::waitFor(const QString& method, int waitMs) {
  std::optional<multi_window::OnMultiWindowEvent> found;
  base::processEventsUntil(
      [&] {
        for (const auto& event : events_) {
          if (event.method == method) {
            found = event;
            return true;
          }
        }
        return false;
      },
      waitMs);
  return found;
}

// Searches argv for the string that parses as a JSON object with windowName and returns its args.
// Parsing is done without exceptions, so strings that are not JSON are passed over. Returns null
// JSON when no argument matches.
Json startArgumentsOf(const multi_window::OnMultiWindowEvent& started) {
  for (const Json& arg : started.arguments.value("argv", Json::array())) {
    if (!arg.is_string()) continue;
    const Json start = Json::parse(arg.get<std::string>(), nullptr, false);
    if (start.is_object() && start.contains("windowName")) return start.value("args", Json());
  }
  return Json();
}

QString IndexFixture::externalWebUiUrl() { return qEnvironmentVariable(kWebUiUrlVariable); }

bool IndexFixture::skipWithoutStandIn() { return !usesStandInWebUi(); }

void IndexFixture::SetUp() {
  // Saved because SetUp changes BuildConfig: release mode, the test service, the API address and
  // uploadHost. TearDown restores it.
  savedConfig_ = BuildConfig::get();
  BuildConfig::mutableForTests().isReleaseMode = false;
  BuildConfig::mutableForTests().testService = false;
  LogX::setPlatformOutput(false);
  // Console storage must be enabled for statesSeen, logLines and logged to find anything.
  log_wrapper::ConsoleStorage::shared().enabled = true;
  ASSERT_TRUE(dir_.isValid());

  // Every test starts from an empty application folder: store, user files and export folders.
  QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
  run(storage_wrapper::SP::init(QStringLiteral("index")));
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  run(I18N::initCurrentLang());
  run(I18N::LoadLangCfg());

  service_.start();
  service_.pointBuildConfigHere();
  service_.setData(QString::fromLatin1(ApiPath::getForbiddenWord), Json{{"word", {"badword", "nsfw"}}});
  // Task info reports progress 100 with nothing ahead in the queue, so a server generation
  // finishes at its first poll.
  service_.setData(QString::fromLatin1(ApiPath::aiTaskInfo),
                   Json{{"total", 1}, {"progress", 100}, {"sort", 0}, {"time", 0}});
  NetXManager::current().setOs(OsKind::windows);
  NetXManager::current().setTokenSource([] { return QStringLiteral("stored-token"); });
  run(NetXManager::current().initParams());

  // One token is used by both the upload server and the account, so uploads made with the
  // account's token match what the server was created with.
  const QString uploadToken = fake_upload::makeUploadToken(QStringLiteral("bucket"));
  upload_ = std::make_unique<fake_upload::FakeUploadServer>(uploadToken);
  upload_->start();
  BuildConfig::mutableForTests().extra["uploadHost"] = upload_->url().toStdString();
  files_.start();
  // Serves a 96 by 96 PNG at the path named by kServerOutput.
  files_.addFile(QLatin1Char('/') + kServerOutput + QStringLiteral(".png"),
                 window_test::pngBytes(Qt::darkCyan, {96, 96}));

  account_ = std::make_shared<IndexCloudAccount>();
  // The token expires an hour from now, and its domain_base is the file server's root.
  account_->token = Json{{"token", uploadToken.toStdString()},
                         {"expired", QDateTime::currentSecsSinceEpoch() + 3600},
                         {"domain_base", files_.url(QStringLiteral("/")).toStdString()},
                         {"domain_dir", "main"}};
  services_factory::registerInstance<cloud::CloudAccountProvider>(account_);
  services_factory::registerInstance<platform::PlatformManager>(
      std::make_shared<platform::PlatformManager>(OsKind::windows));
  auto assets = std::make_shared<cloud::AssetsManager>();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  run(assets->init());

  auto accountManager = std::make_shared<AccountManager>(dir_.path());
  services_factory::registerInstance<AccountManager>(accountManager);
  // Fetches the forbidden words answered above into the account manager's file.
  run(accountManager->getNetForbidden(accountManager->forbiddenFilePath()));

  window_test::startUsageLog(logService_);
  ASSERT_TRUE(window_test::connectPlugin(plugin_, 5000));
  if (usesStandInWebUi()) ASSERT_TRUE(webui_.start());

  registerUIX();
  // A UI factor of 1.0 keeps widget sizes as written, such as the 400 by 700 root.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  root_ = std::make_unique<QWidget>();
  root_->resize(400, 700);
  overlay_ = installOverlay(root_.get());
  root_->show();
  // The root must be exposed before WindowManager attaches to it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
  plateform_adapter::WindowManager::instance().attach(root_.get());

  multi_window::HubOptions options;
  // The hub's server name lives inside the temporary directory, so each fixture gets its own.
  options.serverName = dir_.path() + QStringLiteral("/hub");
  options.executable = QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW);
  hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
  ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
  services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
  // As the main window's view does: calls from tool windows become bus events.
  multi_window::installWindowMessageHandler();

  configurePhotoshop();
  // Clears SetUp's own log lines, so statesSeen and logged see only the test's activity.
  clearLog();
}

void IndexFixture::TearDown() {
  // Closing the bloc comes first, so no generation is still running when the panel's scheduler is
  // cancelled and the hub's windows are closed. BuildConfig is restored last.
  if (bloc_) bloc_->close();
  bloc_.reset();
  // The panel outlives the screen; its timers must not outlive the test's servers.
  panel().schedulerX.cancel();
  if (hub_) hub_->closeAllWindows();
  root_.reset();
  BuildConfig::mutableForTests() = savedConfig_;
}

void IndexFixture::useWebUiEngine() {
  const QString url = usesStandInWebUi() ? webui_.baseUrl() : externalWebUiUrl();
  QDir().mkpath(userFolder());
  window_test::addWebUiEngine(userFolder(), QStringLiteral("7"), url);
}

void IndexFixture::useServerEngine() {
  run(ai_engine::AIEngineManager::instance().add(ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineServer),
      QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId))));
}

// Writes a settings file with one entry in dir as the current one, then has
// PhotoshopSettingManager read it.
void IndexFixture::configurePhotoshop(const QString& dir) {
  const Json list = Json{{"photoshops", Json::array({Json{{"path", (dir + "/Photoshop.exe").toStdString()},
                                                          {"name", "Photoshop 2024"},
                                                          {"dir", dir.toStdString()},
                                                          {"exec", "Photoshop.exe"}}})},
                         {"current_name", "Photoshop 2024"},
                         {"current_index", 0}};
  writeUserFile(QString::fromLatin1(photoshop::PhotoshopSettingManager::kFileName),
                QByteArray::fromStdString(list.dump()));
  run(photoshop::PhotoshopSettingManager::instance().initConfig());
}

IndexTimings IndexFixture::fastTimings() {
  // Short intervals so progress ticks, polling and downloads finish well within the wait bounds.
  return IndexTimings{.progressTickMs = 40, .pollPeriodMs = 120, .pollFirstDelayMs = 20, .downloadDelayMs = 10};
}

void IndexFixture::startBloc(IndexTimings timings) {
  bloc_ = std::make_unique<IndexBloc>(router_wrapper::RouteSettings{QStringLiteral("index"), Json()}, timings);
  // Counts every stateChanged in stateChanges_.
  QObject::connect(bloc_.get(), &bramble::BlocBase::stateChanged, [this] { ++stateChanges_; });
  bloc_->add(IndexInitEvent{});
  // Waits until the bloc is INITED and its connection state has left connecting, whichever state
  // it settles on.
  ASSERT_TRUE(waitUntil([this] {
    return bloc_->state()->viewStat == bramble::ViewStat::INITED &&
           bloc_->state()->connState != AIConnState::connecting;
  }));
}

void IndexFixture::chooseOperation(AIOperateKey key) {
  // The event carries the operation's value, not the enum; the wait confirms that the panel's
  // parameters took it.
  bloc_->add(ChangeAIOperationEvent(ai_engine::aiOperateKeyValue(key)));
  ASSERT_TRUE(waitUntil([&] { return panel().aiParams.operation == key; }));
}

void IndexFixture::generate() {
  // A new generation is detected by lastGeneration changing from this value. On failure, the
  // message lists the states seen in the log.
  const auto before = bloc_->lastGeneration();
  bloc_->add(AICreateEvent{});
  ASSERT_TRUE(waitUntil([&] { return bloc_->lastGeneration() != before; })) << "no generation started";
  ASSERT_TRUE(waitIdle()) << statesSeen().join(QStringLiteral(" ")).toStdString();
}

bool IndexFixture::waitIdle(int waitMs) {
  return waitUntil(
      [this] {
        const auto gen = bloc_->lastGeneration();
        // Idle means that a generation exists and is no longer active, and that the panel is back
        // to Normal.
        return gen && !gen->isActive() && panel().genState == EnumAIState::Normal;
      },
      waitMs);
}

bool IndexFixture::waitUntil(const std::function<bool()>& condition, int waitMs) {
  return window_test::waitUntil(condition, waitMs);
}

bool IndexFixture::waitForState(EnumAIState state, int waitMs) {
  return waitUntil([this, state] { return panel().genState == state; }, waitMs);
}

QStringList IndexFixture::commandsSeen() const {
  QStringList names;
  for (const QString& script : plugin_.scripts()) {
    const QString call = fake_ps_plugin::jsxCallName(script);
    // A script whose parameters cannot be read counts as a probe. The three known calls get short
    // names, and any other call keeps its own name.
    if (!fake_ps_plugin::readJsxParams(script)) {
      names << QStringLiteral("probe");
    } else if (call == QLatin1String("RunGetSelectionConfig")) {
      names << QStringLiteral("getConfig");
    } else if (call == QLatin1String("RunGetImage")) {
      names << QStringLiteral("getImage");
    } else if (call == QLatin1String("RunPushImage")) {
      names << QStringLiteral("pushImage");
    } else {
      names << call;
    }
  }
  return names;
}

QStringList IndexFixture::statesSeen() const {
  QStringList states;
  const QString marker = QStringLiteral("setGenState new： EnumAIState.");
  for (const QString& line : logLines()) {
    const qsizetype at = line.indexOf(marker);
    if (at < 0) continue;
    // Takes the word after the marker up to the next space, so a line containing "setGenState new：
    // EnumAIState.Normal from" gives Normal.
    states << line.mid(at + marker.size()).section(QLatin1Char(' '), 0, 0);
  }
  return states;
}

void IndexFixture::clearLog() { log_wrapper::ConsoleStorage::shared().clear(); }

QStringList IndexFixture::logLines() const {
  QStringList lines;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) lines << item.message;
  return lines;
}

bool IndexFixture::logged(const QString& fragment) const {
  for (const QString& line : logLines()) {
    if (line.contains(fragment)) return true;
  }
  return false;
}

QStringList IndexFixture::dialogsShown() const {
  QStringList dialogs;
  // Only direct children of the overlay count. Each view's class name is listed with any namespace
  // stripped.
  for (const DialogLayer* layer : overlay_->findChildren<DialogLayer*>(Qt::FindDirectChildrenOnly)) {
    if (layer->view()) dialogs << QString::fromLatin1(layer->view()->metaObject()->className()).section("::", -1);
  }
  return dialogs;
}

void IndexFixture::closeDialogs() {
  // Closes the top dialog until none is left. Sending the deferred deletes then removes the closed
  // dialogs before the next findChildren can see them.
  while (overlay_->closeTopDialog()) {
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Empty when no toast is showing.
QString IndexFixture::toastText() const { return overlay_->toast() ? overlay_->toast()->text() : QString(); }

QStringList IndexFixture::usageEvents() const { return window_test::usageAt(logService_); }

bool IndexFixture::waitForUsage(const QString& entry, int waitMs) {
  return waitUntil([&] { return usageEvents().contains(entry); }, waitMs);
}

int IndexFixture::requestCount(const char* apiPath) const {
  // Counts the requests the fake service received at that API path.
  return static_cast<int>(service_.requestsTo(QString::fromLatin1(apiPath)).size());
}

}  // namespace index_test
