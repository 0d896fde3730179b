#pragma once

#include <QCoroTask>
#include <QString>

#include "app/multi_window/on_multi_window_event.h"
#include "app/plateform_adapter/os_kind.h"
#include "app/ui/main/main_event.h"
#include "app/ui/main/main_state.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

// The waits of the main frame's start-up and re-focus; tests shorten them, the defaults are the
// product's.
struct MainTimings {
  int photoshopCheckDelayMs = 1000;
  // Between the always-on-top change and the calls that bring the tool windows forward (500 µs,
  // the timer's smallest step).
  int refocusDelayMs = 1;
};

// The main frame's logic: which of its pages shows, the no-engine page, the mask over the frame
// while tool windows are open, the calls the tool windows make on the main window, and the two
// start-up checks (Photoshop, new version).
class MainBloc : public widgets::BaseBloc<main_frame::MainEvent, MainState> {
 public:
  static inline const QString kMaskToast = QStringLiteral("请先关闭当前正在操作的弹窗界面");
  static constexpr int kIndexPage = 0;
  static constexpr int kSettingsPage = 1;

  explicit MainBloc(router_wrapper::RouteSettings settings = {QStringLiteral("index"), nullptr},
                    OsKind os = currentOs(), MainTimings timings = {});

  void refresh() override;

  // The connection dialog's route for a new engine: a default Stable Diffusion entry, not current,
  // with a fresh id.
  static router_wrapper::RouteSettings newEngineRouteSettings();

  // Whether the mask has open tool windows to send the user back to. With none open any more, the mask
  // goes at once: closing the last one tells the main window nothing, and a click that finds it so
  // must reach what lies beneath.
  bool keepsMask();
  // Whether the multi-window service lists a tool window as open or starting.
  bool hasOpenToolWindows() const;

  // Shows the upgrade dialog when the service offers a newer version.
  QCoro::Task<void> checkNewVersion();
  bool isAlwaysOnTop() const { return alwaysOnTop_; }

 private:
  QCoro::Task<void> _init(const main_frame::InitEvent& event, bramble::Emitter<MainState> emitter);
  void _changePage(const main_frame::ChangePageEvent& event, bramble::Emitter<MainState> emitter);
  void _refresh(const main_frame::RefreshMainEvent& event, bramble::Emitter<MainState> emitter);
  void _addOrModify(const main_frame::AddOrModifyEngineEvent& event, bramble::Emitter<MainState> emitter);
  void _clickMask(const main_frame::ClickMaskEvent& event, bramble::Emitter<MainState> emitter);
  void _alwaysOnTop(const main_frame::AlwaysOnTopEvent& event, bramble::Emitter<MainState> emitter);
  void _handleWindowEvent(const multi_window::OnMultiWindowEvent& event);
  QCoro::Task<void> refreshEngineConnect();
  QCoro::Task<void> _checkConnection();
  void setupPages();
  // Brings every open tool window forward, in the service's order.
  void focusSubWindows(const QList<int>& ids);

  OsKind os_;
  MainTimings timings_;
  bool alwaysOnTop_;
};
