#pragma once

#include <QCoroTask>

#include "app/multi_window/hotkey/hotkey_setting_state.h"
#include "app/multi_window/hub/on_multi_window_event.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

namespace hotkey {

// The hotkey window's logic: a copy of "hotkey_cfg.json" as it is when the window opens. It never
// writes the file.
class HotkeySettingBloc : public widgets::BaseBloc<HotkeySettingEvent, HotkeySettingState> {
  Q_OBJECT
 public:
  using Emitter = bramble::Emitter<HotkeySettingState>;

  explicit HotkeySettingBloc(const router_wrapper::RouteSettings& settings, QObject* parent = nullptr);

  void refresh() override { add(HotkeySettingRefreshEvent{}); }

 private:
  QCoro::Task<void> _init(const HotkeySettingInitEvent& event, Emitter out);
  void _onRefresh(const HotkeySettingRefreshEvent& event, Emitter out);
  void handleWindowEvent(const multi_window::OnMultiWindowEvent& event);
  QCoro::Task<void> changeLang(QString lang);
};

}  // namespace hotkey
