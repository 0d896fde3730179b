/*
 * The root bloc of the main window turns its events into handlers: init marks the view status and
 * emits the state, a refresh re-emits it, close goes to the window-close service, and floating
 * launches the mode switch as a detached coroutine. Events from the global bus (root redraw, title
 * bar fold and close) are re-added as the bloc's own events, so they pass through the same
 * handlers. The mode switch gives the floating switch a resize step that sets the size twice; when
 * the window reports ready, the bloc redraws and announces the exchange, then does both again
 * after `refreshAgainMs`.
 */
#include "app/ui/app/app_bloc.h"

#include <QTimer>

#include "app/event/global_events.h"
#include "app/plateform_adapter/window_adapter.h"
#include "app/plateform_adapter/window_close_service.h"
#include "app/widgets/title_bar/floating_ball_wrapper.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {

// The window manager applies a size only once the window is ready, so the size goes in twice: the
// second time with the step that runs when the window reports ready.
QCoro::Task<void> resizeMainWindow(widgets::FloatingModeSwitch::Sizing next, std::function<void()> onReady) {
  using plateform_adapter::WindowAdapter;
  // The size is read once, so both calls ask for the same width and height.
  const QSizeF size = next.size;
  // The tasks are named: g++ 12 destroys temporaries of a co_await expression twice.
  auto first = WindowAdapter::setSize(
      WindowAdapter::SizeArgs{size.width(), size.height(), next.frameless, nullptr, next.limitsFrom});
  co_await std::move(first);
  auto second = WindowAdapter::setSize(
      WindowAdapter::SizeArgs{size.width(), size.height(), next.frameless, std::move(onReady), next.limitsFrom});
  co_await std::move(second);
}

}  // namespace

AppBloc::AppBloc(AppTimings timings) : BaseBloc(std::make_shared<AppState>()), timings_(timings) {
  // Each event type is bound to its handler; the global bus events below reach these same handlers
  // through `add`.
  on<AppInitEvent>(&AppBloc::_init);
  on<AppRefreshUIEvent>(&AppBloc::_refreshUI);
  on<CloseAppEvent>(&AppBloc::_closeApp);
  on<FloatingEvent>(&AppBloc::_floating);

  // Bus events are not handled here directly but turned into bloc events, so a title bar tap and
  // an internal `refresh()` take one path.
  registerEvent<RefreshRootViewEvent>([this](const RefreshRootViewEvent&) { add(AppRefreshUIEvent{}); });
  registerEvent<ToolBarFloatingEvent>([this](const ToolBarFloatingEvent&) { add(FloatingEvent{}); });
  registerEvent<ToolBarCloseAppEvent>([this](const ToolBarCloseAppEvent&) { add(CloseAppEvent{}); });
}

void AppBloc::refresh() { add(AppRefreshUIEvent{}); }

void AppBloc::_init(const AppInitEvent&, bramble::Emitter<AppState> emitter) {
  // The status is set on the bloc's own state before the clone is taken, so the emitted clone
  // carries INITED.
  state()->viewStat = bramble::ViewStat::INITED;
  emitter(state()->clone());
}

void AppBloc::_refreshUI(const AppRefreshUIEvent&, bramble::Emitter<AppState> emitter) { emitter(state()->clone()); }

void AppBloc::_closeApp(const CloseAppEvent&, bramble::Emitter<AppState>) {
  // Checked first so that, with no service registered, the close control only logs a warning
  // instead of calling `of<>` without a service.
  if (!services_factory::isRegistered<plateform_adapter::WindowCloseService>()) {
    LogX::w(QStringLiteral("no window-close service; the close control does nothing"));
    return;
  }
  services_factory::of<plateform_adapter::WindowCloseService>().closeMainWindow();
}

void AppBloc::_floating(const FloatingEvent&, bramble::Emitter<AppState>) {
  // The handler returns at once; the switch runs on, reading the mode now.
  base::launch(switchMode(), QStringLiteral("window mode switch"));
}

QCoro::Task<void> AppBloc::switchMode() {
  // The guard is captured by value in the ready callback, so a callback that arrives after the
  // bloc is gone skips `_globalRefresh`.
  const base::LifetimeGuard alive = guard();
  std::function<void()> onReady = [this, alive] {
    if (alive) _globalRefresh();
  };
  // Every sizing the switch asks for goes through `resizeMainWindow` with a copy of the same ready
  // callback.
  auto switching = widgets::FloatingModeSwitch::exchange(
      nullptr, [onReady](widgets::FloatingModeSwitch::Sizing next) { return resizeMainWindow(next, onReady); });
  co_await std::move(switching);
}

void AppBloc::_globalRefresh() {
  refreshAndAnnounce();
  // With `this` as context, Qt drops the delayed redraw if the bloc is destroyed before it fires.
  QTimer::singleShot(timings_.refreshAgainMs, this, [this] { refreshAndAnnounce(); });
}

void AppBloc::refreshAndAnnounce() {
  add(AppRefreshUIEvent{});
  // Besides redrawing the root, other listeners are told the window and ball were exchanged.
  event_wrapper::sendEvent(WindowOrFloatingExchangeEvent{});
}
