/*
 * Runs an engine-list window against real plumbing: a hub that plays the main window and records
 * its calls, a raw peer registered as window 20, a fake WebUI, and a free port nobody listens on.
 * SetUp loads zh_CN, replaces the tap clock and makes a WindowController that only records
 * operations into ops_. Engine files are written from a short shape string and read back into the
 * same form, so tests can state lists in one line. openWindow needs the file written first,
 * because it waits until the grid holds as many items as the file lists. The remaining helpers
 * poll recorded hub calls, peer frames, usage logs and visible cards.
 */
#include "tests/app/tool_windows/engine_list/engine_window_fixture.h"

#include <QFile>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/stable_diffusion_conn_cfg.h"
#include "app/assets/app_fonts.h"
#include "app/l10n/i18n.h"
#include "app/l10n/lang.h"
#include "app/multi_window/multi_window_service.h"
#include "app/tool_windows/engine_list/engine_cards.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/multi_window/hub_test_access.h"

namespace engine_list_test {

using ai_engine::AIEngineItemEntity;

// Runs a delay to completion so that events and timers are processed for about ms milliseconds.
void EngineWindowTest::settle(int ms) { base::runToCompletion(base::delay(ms)); }

void EngineWindowTest::SetUp() {
  LogX::setPlatformOutput(false);
  // The static local registers fonts once per process, although SetUp runs for every test.
  static const bool fontsRegistered = !app_assets::registerAppFonts().isEmpty();
  (void)fontsRegistered;
  ToolWindowFixture::SetUp();
  // Stops if the base fixture failed, rather than building on half-made state.
  if (HasFatalFailure()) return;
  base::runToCompletion(I18N::reloadLang(l10n::LangExtension::code(Lang::zh_CN)));
  // Every tap reads a clock a second later, so the window-wide debounce never swallows a test's tap.
  auto clock = std::make_shared<QDateTime>(QDateTime::currentDateTime());
  widget_collections::base_button_tap::setClock([clock] {
    *clock = clock->addSecs(1);
    return *clock;
  });
  // Focus and close requests are appended to ops_ instead of acting on a real window.
  controller_ = std::make_shared<multi_window::WindowController>(
      windowId_, [this](const multi_window::WindowOperation& op) { ops_.push_back(op); });

  advanced_ = std::make_unique<multi_window_test::RawPeer>(hubName());
  // Registration uses advancedToken_, which setUpMainWindow mints.
  ASSERT_EQ(advanced_->registerAs(20, advancedToken_).value("type", ""), "registered");
  ASSERT_TRUE(webui_.start());
  // A free port with no listener gives a host whose connection test fails.
  downHost_ = QStringLiteral("http://127.0.0.1:%1").arg(grpc_test::freePort());
}

void EngineWindowTest::setUpMainWindow() {
  multi_window::HubOptions options;
  options.serverName = hubName();
  hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
  ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
  services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
  // Records every call to the main window together with the sender's id, for mainCount and
  // waitMain.
  hub_->setMethodHandler([this](const multi_window::MethodCall& call, int from) {
    mainCalls_.push_back({from, call.method, call.arguments});
  });
  // Mints tokens for this window and for window 20; the client and the raw peer present them.
  token_ = multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, windowId_);
  advancedToken_ = multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, 20);
}

void EngineWindowTest::connectToHub() {
  client_ = std::make_shared<multi_window::ToolWindowClient>(windowId_, hubName(), token_);
  services_factory::registerInstance<multi_window::MultiWindowService>(client_);
  client_->start();
  // Waits for registration, so the window's first calls reach the hub.
  ASSERT_TRUE(until([&] { return client_->isRegistered(); }));
}

void EngineWindowTest::TearDown() {
  if (toolScope_) toolScope_->makeCurrent();
  // Closes the window and drops the root, then settles so deferred deletions run before the clock
  // and the peer go.
  closeWindow();
  root_.reset();
  settle(20);
  widget_collections::base_button_tap::setClock({});
  advanced_.reset();
  ToolWindowFixture::TearDown();
}

void EngineWindowTest::tearDownMainWindow() { hub_.reset(); }

void EngineWindowTest::writeEngines(const QString& shape) {
  Json list = Json::array();
  // Example: "a* s b:down" gives a as the current WebUI, s as the server trial engine, and b
  // pointing at downHost_. A star marks the current entry, and text after a colon picks the kind.
  for (QString word : shape.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const bool current = word.endsWith(QLatin1Char('*'));
    if (current) word.chop(1);
    const QString id = word.section(QLatin1Char(':'), 0, 0);
    const QString kind = word.section(QLatin1Char(':'), 1);
    AIEngineItemEntity entry;
    // "s" always becomes the server engine with the trial id; any suffix after a colon is ignored.
    if (id == QLatin1String("s")) {
      entry = AIEngineItemEntity::newDefEntity(current, QString::fromLatin1(AIEngineItemEntity::kEngineServer),
                                               QString::fromLatin1(AIEngineItemEntity::kTrialEngineId));
    } else {
      entry = AIEngineItemEntity::newDefEntity(current, QString::fromLatin1(AIEngineItemEntity::kEngineStableDiffusion),
                                               id);
      // "down" uses the unreachable host, and every other kind uses the fake WebUI. "other" keeps
      // that host but sets the engine to midjourney.
      const QString host = kind == QLatin1String("down") ? downHost_ : webui_.baseUrl();
      entry.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(host);
      if (kind == QLatin1String("other")) entry.engine = QStringLiteral("midjourney");
      // The engine's own settings carry the address it tests.
      EXPECT_TRUE(window_test::writeWebUiSettings(usrFile(QStringLiteral("stable_diffusion_%1.json").arg(id)), host));
    }
    list.push_back(entry.toJson());
  }
  writeEnginesJson(Json{{"list", list}});
}

void EngineWindowTest::writeEnginesJson(const Json& json) {
  QFile file(usrFile(QStringLiteral("ai_cfg.json")));
  // Truncates so a shorter list leaves no tail of older JSON.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(json.dump()));
}

Json EngineWindowTest::readEngines() const {
  QFile file(usrFile(QStringLiteral("ai_cfg.json")));
  if (!file.open(QIODevice::ReadOnly)) return Json();
  // A missing file gives a null Json. The parse is called with exceptions off, so bad JSON does
  // not throw.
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
  // With the default timeout, the real page builds its own bloc. Any other value builds a bloc
  // with that timeout and a bare view, sends the init event by hand, and keeps the bloc in
  // ownBloc_.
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
  // Raises the overlay so toasts and dialogs stay above the new page.
  overlay_->raise();
  // The entry count comes from the file, so writeEngines must run before openWindow.
  const int entries = static_cast<int>(readEngines().value("list", Json::array()).size());
  EXPECT_TRUE(until([&] {
    const auto* grid = view_->grid();
    return grid && grid->isVisible() && grid->controller->state != widget_collections::SuperListState::LOADING &&
           static_cast<int>(grid->controller->itemList.size()) == entries;
  }));
  settle();
}

void EngineWindowTest::closeWindow() {
  // page_ is either the page or the bare view. Deleting it removes the view before the hand-built
  // bloc is closed.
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

// Drains every pending call frame, waiting up to 30 ms for each, and returns the whole history.
// Callers clear advancedCalls_ to count only new calls.
std::vector<Json> EngineWindowTest::advancedCalls() {
  for (;;) {
    const Json frame = advanced_->nextFrameOfType("call", 30);
    if (frame.is_null()) break;
    advancedCalls_.push_back(frame);
  }
  return advancedCalls_;
}

QStringList EngineWindowTest::usage() const { return window_test::usageAt(*provider_, QLatin1Char(' ')); }

bool EngineWindowTest::waitUsage(int count, int waitMs) const {
  return until([&] { return static_cast<int>(provider_->aliLogs.size()) >= count; }, waitMs);
}

QString EngineWindowTest::toast() const { return window_test::shownToast(*overlay_); }

// Only visible cards are listed, so hidden cells such as an unknown engine's are left out.
QList<QWidget*> EngineWindowTest::cards() const {
  QList<QWidget*> shown;
  for (QWidget* card : root_->findChildren<QWidget*>(QStringLiteral("engineListItem")))
    if (card->isVisible()) shown << card;
  return shown;
}

QWidget* EngineWindowTest::card(const QString& id) const {
  const QString wanted = id == QLatin1String("s") ? QString::fromLatin1(AIEngineItemEntity::kTrialEngineId) : id;
  for (QWidget* card : cards())
    if (card->property("engineId").toString() == wanted) return card;
  return nullptr;
}

// Each request to the model-list path counts as one connection test.
int EngineWindowTest::connectionTests() const {
  int count = 0;
  for (const auto& request : webui_.requests()) count += request.path == QLatin1String("/sdapi/v1/sd-models") ? 1 : 0;
  return count;
}

void EngineWindowTest::tap(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  // Clicks the centre, then processes events so the tap's handlers run before the call returns.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  QCoreApplication::processEvents();
}

void EngineWindowTest::tapOnMask() {
  // Clicks 4 px in from the root window's bottom-left corner, where the test expects the dialog
  // mask.
  QTest::mouseClick(root_->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(4, root_->height() - 4));
  QCoreApplication::processEvents();
  settle();
}

void EngineWindowTest::toastGone() { overlay_->toast()->dismiss(); }

}  // namespace engine_list_test
