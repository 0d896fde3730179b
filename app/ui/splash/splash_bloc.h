#pragma once

#include <QCoroTask>
#include <QString>

#include "app/ui/splash/splash_event.h"
#include "app/ui/splash/splash_state.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

// The waits of the start-up; tests may shorten them, the defaults are the product's.
struct SplashTimings {
  // The hotkey file is prepared this long after the start, without holding the start-up back.
  int hotkeyInitDelayMs = 100;
};

// The main window's start-up: the built-in engine, the hotkeys, the silent login with the stored
// token, then the main frame or the login screen. It does not follow window resizes: the splash
// draws the same at any size.
class SplashBloc : public bramble::IBloc<SplashEvent, SplashState> {
 public:
  explicit SplashBloc(router_wrapper::RouteSettings settings, SplashTimings timings = {});

  void refresh() override;
  // Does not wait for the value to be shown.
  void updateProgress(int value);

 private:
  QCoro::Task<void> _init(const SplashInitEvent& event, bramble::Emitter<SplashState> emitter);
  void _onUpdateProgress(const SplashUpdateProgressEvent& event, bramble::Emitter<SplashState> emitter);
  void _onRefresh(const SplashRefreshEvent& event, bramble::Emitter<SplashState> emitter);
  // The guarded steps: an exception raised in them is the caller's to report.
  QCoro::Task<void> startUp(bramble::Emitter<SplashState> emitter);
  QCoro::Task<void> tokenLogin(QString token, bramble::Emitter<SplashState> emitter);

  SplashTimings timings_;
};
