/*
 * Runs the main frame's logic as a bloc. Each MainEvent goes to a handler that edits the shared
 * state() and emits a clone of it. Bus events (tool-window calls, focus returns, engine
 * connection, frame mode, toolbar pin) edit state in place and then call refresh(), so the view
 * redraws through that same emit path. Start-up in _init runs the engine check first, then the
 * delayed Photoshop check, the page builders, the first emit and the version check. Coroutines
 * that touch the bloc after an await hold a lifetime guard and skip that step once the bloc is
 * gone.
 */
#include "app/ui/main/main_bloc.h"

#include <exception>

#include <QTimer>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_methods.h"
#include "app/net/index_apis.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/ui/index/index_page.h"
#include "app/ui/settings/settings_page.h"
#include "app/widgets/ai_conn/ai_conn_settings_page.h"
#include "app/widgets/dialogs/app_upgrade_dialog.h"
#include "app/widgets/ui_services/keep_alive_page.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

using namespace main_frame;

namespace {
// Wraps the manager's check in a task of its own, so that base::launch can start it from a timer
// callback, which cannot await.
QCoro::Task<void> checkDefaultPhotoshop() {
  // Whether Photoshop was started is of no use to the frame.
  co_await photoshop::PhotoshopSettingManager::instance().checkDefaultPhotoshop();
}
}  // namespace

// alwaysOnTop_ starts from the build configuration, so the first AlwaysOnTopEvent flips that
// value. For example, a build with mainAlwaysOnTop true goes to false on the first toolbar tap.
MainBloc::MainBloc(router_wrapper::RouteSettings settings, OsKind os, MainTimings timings)
    : widgets::BaseBloc<MainEvent, MainState>(bramble::makeState<MainState>(settings)),
      os_(os),
      timings_(timings),
      alwaysOnTop_(BuildConfig::get().mainAlwaysOnTop) {
  on<InitEvent>(&MainBloc::_init);
  on<ChangePageEvent>(&MainBloc::_changePage);
  on<RefreshMainEvent>(&MainBloc::_refresh);
  on<AddOrModifyEngineEvent>(&MainBloc::_addOrModify);
  on<ClickMaskEvent>(&MainBloc::_clickMask);
  on<AlwaysOnTopEvent>(&MainBloc::_alwaysOnTop);

  // These bus callbacks edit state() in place and then queue a refresh, so each change reaches the
  // view only through _refresh's emit.
  registerEvent<multi_window::OnMultiWindowEvent>(
      [this](const multi_window::OnMultiWindowEvent& event) { _handleWindowEvent(event); });
  registerEvent<OnFocusEvent>([this](const OnFocusEvent& event) {
    // The mask goes only once the user is back here with every tool window closed.
    if (!event.isResume || !multi_window::multiWindowService().subWindowIds().isEmpty()) return;
    state()->maskShown = false;
    refresh();
  });
  // Sets engineReady without asking the engine manager again; the arrival of the event is taken to
  // mean an engine is connected.
  registerEvent<AIConnectStateEvent>([this](const AIConnectStateEvent&) {
    state()->engineReady = true;
    refresh();
    // An engine connected from the no-engine page: the mask test runs as on a focus.
    event_wrapper::sendEvent(OnFocusEvent(true));
  });
  // A switch between window and floating mode needs only a redraw, because MainView::render syncs
  // the floating wrapper on each state.
  registerEvent<WindowOrFloatingExchangeEvent>([this](const WindowOrFloatingExchangeEvent&) { refresh(); });
  registerEvent<ToolBarAlwaysOnTopEvent>([this](const ToolBarAlwaysOnTopEvent&) { add(AlwaysOnTopEvent{}); });
}

// Queued rather than emitted directly, so callers outside a handler, such as bus callbacks and
// keepsMask(), can still ask for a redraw.
void MainBloc::refresh() { add(RefreshMainEvent{}); }

router_wrapper::RouteSettings MainBloc::newEngineRouteSettings() {
  return {QStringLiteral("dlg"),
          Json{{"entity", ai_engine::AIEngineItemEntity::newDefEntity().toJson()}, {"isNew", true}}};
}

// The engine check is awaited first so that the first emitted state already decides between the
// main page and the no-engine page. If the emitter is done by then, nothing else starts: no timer,
// no pages and no version check.
QCoro::Task<void> MainBloc::_init(const InitEvent&, bramble::Emitter<MainState> emitter) {
  co_await _checkConnection();
  if (emitter.isDone()) co_return;
  // The timer uses this bloc as its context, so the Photoshop check never fires after the bloc is
  // destroyed. It waits timings_.photoshopCheckDelayMs, which is 1000 ms by default.
  QTimer::singleShot(timings_.photoshopCheckDelayMs, this,
                     [] { base::launch(checkDefaultPhotoshop(), QStringLiteral("Photoshop start check")); });
  setupPages();
  // setupPages edited the state in place; this clone is the first emit, and it carries viewStat
  // INITED and the page builders.
  emitter(state()->clone());
  base::launch(checkNewVersion(), QStringLiteral("version check"));
}

void MainBloc::setupPages() {
  state()->viewStat = bramble::ViewStat::INITED;
  const router_wrapper::RouteSettings settings =
      state()->settings.value_or(router_wrapper::RouteSettings{QStringLiteral("index"), nullptr});
  // The order of the builders fixes kIndexPage (0) and kSettingsPage (1). Each call makes a new
  // list pointer, which MainFrame::apply treats as a reason to rebuild its MainPageView.
  state()->pages = std::make_shared<const std::vector<MainState::PageBuilder>>(std::vector<MainState::PageBuilder>{
      [] { return new KeepAlivePage(new IndexPage()); },
      [settings] { return new KeepAlivePage(new SettingsPage(settings)); },
  });
}

// The guard is taken before the await, so a bloc that is gone by the time the answer comes shows
// no dialog.
QCoro::Task<void> MainBloc::checkNewVersion() {
  const base::LifetimeGuard alive = guard();
  int code = -1;
  std::optional<NewVersionEntity> offer;
  try {
    // If the request or its parsing throws, code stays at -1, which leads to the failure log
    // below.
    const BaseResponse<NewVersionEntity> response = co_await IndexApis::checkVersion();
    code = response.code;
    offer = response.data;
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("the version answer cannot be read: ") + QString::fromUtf8(e.what()));
  }
  if (!alive) co_return;
  // Only code 1 counts as success. When the code is 1 but there is no data, the dialog is skipped
  // and nothing is logged.
  if (code == 1) {
    if (offer) dialogs::AppUpgradeDialog::show(*offer);
    co_return;
  }
  LogX::d(QStringLiteral("检查更新失败"));
}

// A new controller object is made even when the index is unchanged. MainPageView::apply then sees
// a different pointer and jumps the page view again.
void MainBloc::_changePage(const ChangePageEvent& event, bramble::Emitter<MainState> emitter) {
  state()->pageIndex = event.index;
  state()->pageController = std::make_shared<const MainPageController>(event.index);
  emitter(state()->clone());
}

void MainBloc::_refresh(const RefreshMainEvent&, bramble::Emitter<MainState> emitter) { emitter(state()->clone()); }

// Emits nothing itself; engineReady changes later, through an AIConnectStateEvent or a connection
// check.
void MainBloc::_addOrModify(const AddOrModifyEngineEvent&, bramble::Emitter<MainState>) {
  UIX::of().showDialog(new AiConnSettingsPage(newEngineRouteSettings()), false);
}

bool MainBloc::hasOpenToolWindows() const { return !multi_window::multiWindowService().subWindowIds().isEmpty(); }

// Lifting the mask here queues a refresh instead of emitting, because this method is called from
// outside a handler: the mask's press and the toolbar's isMaskShown query.
bool MainBloc::keepsMask() {
  if (!state()->maskShown) return false;
  if (hasOpenToolWindows()) return true;
  state()->maskShown = false;
  refresh();
  return false;
}

// With no tool window open, the click only lifts the mask. Otherwise the mask stays, kMaskToast is
// shown, and every open tool window is asked to come forward.
void MainBloc::_clickMask(const ClickMaskEvent&, bramble::Emitter<MainState> emitter) {
  const QList<int> ids = multi_window::multiWindowService().subWindowIds();
  if (ids.isEmpty()) {
    state()->maskShown = false;
    emitter(state()->clone());
    return;
  }
  UIX::of().showCenterToast(kMaskToast);
  focusSubWindows(ids);
}

void MainBloc::focusSubWindows(const QList<int>& ids) {
  for (const int id : ids) {
    // On macOS the main window would otherwise stay above the window being brought forward.
    if (os_ == OsKind::mac) {
      base::launch(plateform_adapter::WindowManager::instance().setAlwaysOnTop(false),
                   QStringLiteral("always-on-top off"));
    }
    multi_window::multiWindowService().invokeMethod(id, QString::fromLatin1(multi_window::kSubWindowFocus),
                                                    Json{{"windowId", id}});
  }
}

// The flag flips before the window call is launched, so isAlwaysOnTop() and the emitted state show
// the requested value even while the platform call is still running.
void MainBloc::_alwaysOnTop(const AlwaysOnTopEvent&, bramble::Emitter<MainState> emitter) {
  alwaysOnTop_ = !alwaysOnTop_;
  base::launch(plateform_adapter::WindowManager::instance().setAlwaysOnTop(alwaysOnTop_),
               QStringLiteral("always-on-top switch"));
  emitter(state()->clone());
}

// Each method name is compared with the multi_window constants; a method that matches none of them
// only gets the debug log.
void MainBloc::_handleWindowEvent(const multi_window::OnMultiWindowEvent& event) {
  LogX::d(QStringLiteral("接受子窗体消息：id = %1 , method = %2 , args = %3")
              .arg(QString::number(event.fromWindowId), event.method, QString::fromStdString(event.arguments.dump())));
  const QString& method = event.method;
  if (method == QLatin1String(multi_window::kRefreshMain)) {
    refresh();
  } else if (method == QLatin1String(multi_window::kEnableMainControl)) {
    state()->maskShown = false;
    refresh();
  } else if (method == QLatin1String(multi_window::kDisableMainControl)) {
    state()->maskShown = true;
    refresh();
  } else if (method == QLatin1String(multi_window::kRefreshEngineConnect)) {
    base::launch(refreshEngineConnect(), QStringLiteral("engine check"));
  } else if (method == QLatin1String(multi_window::kMultiWindowOnFocus)) {
    if (os_ != OsKind::mac) return;
    base::launch(plateform_adapter::WindowManager::instance().setAlwaysOnTop(false),
                 QStringLiteral("always-on-top off"));
    const base::LifetimeGuard alive = guard();
    // The window list is read again when the timer fires, so a window closed during the delay is
    // not called.
    QTimer::singleShot(timings_.refocusDelayMs, this, [this, alive] {
      if (!alive) return;
      for (const int id : multi_window::multiWindowService().subWindowIds()) {
        multi_window::multiWindowService().invokeMethod(id, QString::fromLatin1(multi_window::kSubWindowFocus),
                                                        Json{{"windowId", id}});
      }
    });
  }
}

QCoro::Task<void> MainBloc::refreshEngineConnect() {
  const base::LifetimeGuard alive = guard();
  co_await _checkConnection();
  if (alive) refresh();
}

// Writes engineReady without emitting; callers emit or refresh afterwards. For example, no current
// engine gives false, and the frame shows the no-engine page.
QCoro::Task<void> MainBloc::_checkConnection() {
  const base::LifetimeGuard alive = guard();
  const std::optional<ai_engine::AIEngineItemEntity> current =
      co_await ai_engine::AIEngineManager::instance().getCurrent();
  if (alive) state()->engineReady = current.has_value();
}
