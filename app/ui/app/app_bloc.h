#pragma once

#include <QCoroTask>

#include "app/ui/app/app_event.h"
#include "app/ui/app/app_state.h"
#include "app/widgets/base_bloc/base_bloc.h"

// The waits of the mode switch; tests shorten the repeat, the defaults are the product's.
struct AppTimings {
  // After the window reported ready, the root is redrawn once more this much later, for window
  // managers that apply the new size late.
  int refreshAgainMs = 1000;
};

// The main window's root bloc: it lives as long as the window, above every screen. It redraws the
// root, closes the application from the title bar, and switches the window between its normal mode
// and the floating ball.
class AppBloc : public widgets::BaseBloc<AppEvent, AppState> {
 public:
  explicit AppBloc(AppTimings timings = {});

  void refresh() override;

 private:
  void _init(const AppInitEvent& event, bramble::Emitter<AppState> emitter);
  void _refreshUI(const AppRefreshUIEvent& event, bramble::Emitter<AppState> emitter);
  void _closeApp(const CloseAppEvent& event, bramble::Emitter<AppState> emitter);
  void _floating(const FloatingEvent& event, bramble::Emitter<AppState> emitter);
  QCoro::Task<void> switchMode();
  // Once the resized window is ready: redraw now and once more a little later.
  void _globalRefresh();
  void refreshAndAnnounce();

  AppTimings timings_;
};
