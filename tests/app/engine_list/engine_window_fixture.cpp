/*
 * Builds a two-window test bed in one process. The main scope holds a hub that records every
 * method call it receives, plus a gRPC event server backed by a recording provider. The tool scope
 * (window 10) has a client that registers with that hub and an event client that reaches the
 * server over loopback. A raw peer registers as window 20, a fake web UI answers engine connection
 * tests, and a free loopback port serves as the host of engines marked down. Tests write the
 * engine file with writeEngines, open the page with openWindow, act through tap and tapOnMask,
 * then read back the saved list, hub calls, usage logs, toasts and cards.
 */
#include "tests/app/engine_list/engine_window_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/stable_diffusion_conn_cfg.h"
#include "app/assets/app_fonts.h"
#include "app/cloud/assets_manager.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/ps_event_service.h"
#include "app/grpc/window_secret.h"
#include "app/l10n/i18n.h"
#include "app/l10n/lang.h"
#include "app/multi_window/engine_list/engine_cards.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/platform/platform_manager.h"
#include "app/utils/uix.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/multi_window/hub_test_access.h"

namespace engine_list_test {

using ai_engine::AIEngineItemEntity;

// Runs the event loop until a delay of ms has finished, so queued events and shorter timers get
// their turn first.
void EngineWindowTest::settle(int ms) { base::runToCompletion(base::delay(ms)); }

void EngineWindowTest::SetUp() {
  // The temporary directory holds both the Usr folder the assets manager is pointed at and the
  // hub's server name, so each test gets its own files and hub address.
  ASSERT_TRUE(dir_.isValid());
  QDir().mkpath(dir_.filePath(QStringLiteral("Usr")));
  LogX::setPlatformOutput(false);
  // The static local runs font registration once per process, on the first SetUp; later tests
  // reuse it.
  static const bool fontsRegistered = !app_assets::registerAppFonts().isEmpty();
  (void)fontsRegistered;

  // The main window: its hub records every call it receives; its event server answers the window channel.
  mainScope_ = std::make_unique<base::WindowScope>(0);
  multi_window::HubOptions options;
  options.serverName = dir_.filePath(QStringLiteral("hub"));
  hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
  ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
  // Registered while the main scope is current; the tool client is registered under the same type
  // only after the tool scope exists.
  services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
  // Each call is kept with the sender's window id; mainCount and waitMain count these entries by
  // method.
  hub_->setMethodHandler([this](const multi_window::MethodCall& call, int from) {
    mainCalls_.push_back({from, call.method, call.arguments});
  });
  // The provider keeps the usage logs that usage() and waitUsage() read.
  provider_ = std::make_shared<grpc_test::RecordingProvider>();
  provider_->generating = false;
  ps_link::PsEventDataProvider::install(provider_);
  const int port = grpc_test::freePort();
  // A zero port means no free port was found, and the setup stops here.
  ASSERT_NE(port, 0);
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
  services.push_back(std::make_shared<ps_link::PsEventService>());
  base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), grpc_test::kLoopback, port), kWaitMs);
  const QString secret = ps_link::createWindowSecret();
  // Each peer needs a token minted for its own window id: 10 for the tool client, 20 for the raw
  // peer.
  const QString token = multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, 10);
  const QString advancedToken = multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, 20);

  // The engine list window.
  toolScope_ = std::make_unique<base::WindowScope>(10);
  // The secret travels through the environment variable a started tool window reads, then is
  // adopted; TearDown unsets the variable and adopts again so the next test starts without it.
  qputenv(ps_link::kWindowSecretEnvironmentVariable, secret.toUtf8());
  ps_link::adoptToolWindowSecret();
  // The tool window's event client dials the main window's server on the same loopback port.
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, port));
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = dir_.filePath(QStringLiteral("Usr"));
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  auto platform = std::make_shared<platform::PlatformManager>();
  // The factory returns the one shared instance on every request.
  services_factory::register_<platform::PlatformManager>([platform] { return platform; });
  client_ = std::make_shared<multi_window::ToolWindowClient>(10, options.serverName, token);
  services_factory::registerInstance<multi_window::MultiWindowService>(client_);
  client_->start();
  // until polls with the event loop running, so the hub can answer the registration.
  ASSERT_TRUE(until([&] { return client_->isRegistered(); }));
  registerUIX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  base::runToCompletion(I18N::reloadLang(l10n::LangExtension::code(Lang::zh_CN)));
  // Every tap reads a clock a second later, so the window-wide debounce never swallows a test's tap.
  auto clock = std::make_shared<QDateTime>(QDateTime::currentDateTime());
  widget_collections::base_button_tap::setClock([clock] {
    *clock = clock->addSecs(1);
    return *clock;
  });
  root_ = std::make_unique<QWidget>();
  root_->resize(726, 491);
  overlay_ = installOverlay(root_.get());
  root_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
  // Window operations requested by the page are recorded in ops_ rather than carried out.
  controller_ = std::make_shared<multi_window::WindowController>(
      10, [this](const multi_window::WindowOperation& op) { ops_.push_back(op); });

  advanced_ = std::make_unique<multi_window_test::RawPeer>(options.serverName);
  // The hub must answer the raw peer with a frame of type "registered"; anything else fails the
  // setup.
  ASSERT_EQ(advanced_->registerAs(20, advancedToken).value("type", ""), "registered");
  ASSERT_TRUE(webui_.start());
  // Engines written with the kind "down" point here.
  downHost_ = QStringLiteral("http://127.0.0.1:%1").arg(grpc_test::freePort());
}

void EngineWindowTest::TearDown() {
  // The tool scope is made current first so the page is destroyed in the scope it was built in.
  toolScope_->makeCurrent();
  closeWindow();
  root_.reset();
  // Lets deferred deletions from the closed page and root run before the clock and services they
  // use are released.
  settle(20);
  widget_collections::base_button_tap::setClock({});
  advanced_.reset();
  client_.reset();
  toolScope_.reset();
  qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
  ps_link::adoptToolWindowSecret();
  // The hub belongs to the main scope, so it is released only after the tool side is gone and that
  // scope is current again.
  mainScope_->makeCurrent();
  hub_.reset();
  mainScope_.reset();
}

// Each space-separated word is "s" for the trial server engine, or "id" or "id:kind" for a stable
// diffusion engine; a trailing "*" marks the engine in use. For example, "s a* b:down" writes the
// trial engine, "a" in use against the fake web UI, and "b" against downHost_.
void EngineWindowTest::writeEngines(const QString& shape) {
  Json list = Json::array();
  for (QString word : shape.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const bool current = word.endsWith(QLatin1Char('*'));
    if (current) word.chop(1);
    const QString id = word.section(QLatin1Char(':'), 0, 0);
    // A word without a colon gives an empty kind, which takes the web UI host like any kind other
    // than "down".
    const QString kind = word.section(QLatin1Char(':'), 1);
    AIEngineItemEntity entry;
    if (id == QLatin1String("s")) {
      entry = AIEngineItemEntity::newDefEntity(current, QString::fromLatin1(AIEngineItemEntity::kEngineServer),
                                               QString::fromLatin1(AIEngineItemEntity::kTrialEngineId));
    } else {
      entry = AIEngineItemEntity::newDefEntity(current, QString::fromLatin1(AIEngineItemEntity::kEngineStableDiffusion),
                                               id);
      const QString host = kind == QLatin1String("down") ? downHost_ : webui_.baseUrl();
      // "other" keeps the web UI host but changes the engine name after this line.
      entry.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(host);
      if (kind == QLatin1String("other")) entry.engine = QStringLiteral("midjourney");
      // The engine's own settings carry the address it tests.
      ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
      cfg.stable_diffusion.host = host;
      // Each stable diffusion engine also gets its own settings file, stable_diffusion_<id>.json,
      // carrying the same host.
      QFile settings(usrFile(QStringLiteral("stable_diffusion_%1.json").arg(id)));
      EXPECT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
      settings.write(QByteArray::fromStdString(cfg.toJson().dump()));
    }
    list.push_back(entry.toJson());
  }
  // The whole list replaces ai_cfg.json in one write.
  writeEnginesJson(Json{{"list", list}});
}

void EngineWindowTest::writeEnginesJson(const Json& json) {
  QFile file(usrFile(QStringLiteral("ai_cfg.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(json.dump()));
}

Json EngineWindowTest::readEngines() const {
  QFile file(usrFile(QStringLiteral("ai_cfg.json")));
  if (!file.open(QIODevice::ReadOnly)) return Json();
  // A missing file gives a null value, and text that fails to parse gives a discarded value
  // instead of an exception; enginesShape's object check rejects both.
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

QString EngineWindowTest::enginesShape() const {
  QStringList words;
  const Json json = readEngines();
  if (!json.is_object() || !json.contains("list")) return QStringLiteral("<none>");
  for (const Json& entry : json["list"]) {
    QString id = QString::fromStdString(entry.value("id", ""));
    if (id == QLatin1String(AIEngineItemEntity::kTrialEngineId)) id = QStringLiteral("s");
    words << id + (entry.value("curUse", false) ? QStringLiteral("*") : QString());
  }
  return words.join(QLatin1Char(' '));
}

void EngineWindowTest::openWindow(int switchTimeoutMs) {
  // At the default timeout the real page builds its own bloc; any other timeout needs a bloc made
  // here with that timeout, sent its init event, and wrapped in a bare view.
  if (switchTimeoutMs == engine_list::AiEngineListBloc::kSwitchTimeoutMs) {
    auto* page = new engine_list::AiEngineListPage(controller_, router_wrapper::RouteSettings{}, root_.get());
    page_ = page;
    bloc_ = page->bloc();
    view_ = page->view();
  } else {
    ownBloc_ = std::make_unique<engine_list::AiEngineListBloc>(router_wrapper::RouteSettings{}, switchTimeoutMs);
    bloc_ = ownBloc_.get();
    bloc_->add(engine_list::AiEngineListInitEvent{});
    view_ = new engine_list::AiEngineListView(controller_, bloc_);
    view_->setParent(root_.get());
    page_ = view_;
  }
  page_->setGeometry(root_->rect());
  page_->show();
  overlay_->raise();
  // The wait ends only when the grid is shown, has finished loading and holds as many items as the
  // file lists.
  const int entries = static_cast<int>(readEngines().value("list", Json::array()).size());
  EXPECT_TRUE(until([&] {
    const auto* grid = view_->grid();
    return grid && grid->isVisible() && grid->controller->state != widget_collections::SuperListState::LOADING &&
           static_cast<int>(grid->controller->itemList.size()) == entries;
  }));
  settle();
}

void EngineWindowTest::closeWindow() {
  // page_ is the top widget in both paths, so deleting it also deletes the view; the owned bloc is
  // closed only after the view is gone.
  delete page_;
  page_ = nullptr;
  if (ownBloc_) ownBloc_->close();
  ownBloc_.reset();
  bloc_ = nullptr;
  view_ = nullptr;
}

int EngineWindowTest::mainCount(const QString& method) const {
  int count = 0;
  for (const MainCall& call : mainCalls_) count += call.method == method ? 1 : 0;
  return count;
}

bool EngineWindowTest::waitMain(const QString& method, int count, int waitMs) {
  return until([&] { return mainCount(method) >= count; }, waitMs);
}

std::vector<Json> EngineWindowTest::advancedCalls() {
  for (;;) {
    // Drains call frames, waiting up to 30 ms for each, and keeps them, so every call seen since
    // SetUp is returned.
    const Json frame = advanced_->nextFrameOfType("call", 30);
    if (frame.is_null()) break;
    advancedCalls_.push_back(frame);
  }
  return advancedCalls_;
}

QStringList EngineWindowTest::usage() const {
  QStringList events;
  // An entry without a value becomes the event name followed by a single space.
  for (const auto& log : provider_->aliLogs) events << log.event + QLatin1Char(' ') + log.value.value_or(QString());
  return events;
}

bool EngineWindowTest::waitUsage(int count, int waitMs) const {
  return until([&] { return static_cast<int>(provider_->aliLogs.size()) >= count; }, waitMs);
}

QString EngineWindowTest::toast() const {
  // An empty string means no toast is showing.
  return overlay_->toast()->isVisible() ? overlay_->toast()->text() : QString();
}

QList<QWidget*> EngineWindowTest::cards() const {
  QList<QWidget*> shown;
  // Only cards that are currently visible count, so cards hidden by the grid are left out.
  for (QWidget* card : root_->findChildren<QWidget*>(QStringLiteral("engineListItem")))
    if (card->isVisible()) shown << card;
  return shown;
}

QWidget* EngineWindowTest::card(const QString& id) const {
  // "s" stands for the trial engine id, as in writeEngines.
  const QString wanted = id == QLatin1String("s") ? QString::fromLatin1(AIEngineItemEntity::kTrialEngineId) : id;
  for (QWidget* card : cards())
    if (card->property("engineId").toString() == wanted) return card;
  return nullptr;
}

int EngineWindowTest::connectionTests() const {
  int count = 0;
  // Each connection test shows up as one request to the models path on the fake web UI.
  for (const auto& request : webui_.requests()) count += request.path == QLatin1String("/sdapi/v1/sd-models") ? 1 : 0;
  return count;
}

void EngineWindowTest::tap(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  // Delivers the events the click posted before the test checks their effects.
  QCoreApplication::processEvents();
}

void EngineWindowTest::tapOnMask() {
  // The click goes to the native window at a point 4 pixels in from the bottom-left corner, so it
  // lands on whatever overlay covers that spot.
  QTest::mouseClick(root_->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(4, root_->height() - 4));
  QCoreApplication::processEvents();
  settle();
}

// Dismisses the toast at once instead of waiting for it to time out.
void EngineWindowTest::toastGone() { overlay_->toast()->dismiss(); }

}  // namespace engine_list_test
