#pragma once

#include <QCoroTask>

#include "app/tool_windows/frame/tool_window_bloc.h"
#include "app/tool_windows/hotkey/hotkey_setting_state.h"
#include "foundation/router_wrapper/route_settings.h"

namespace hotkey {

// The hotkey window's logic: a copy of "hotkey_cfg.json" as it is when the window opens. It never
// writes the file.
class HotkeySettingBloc : public tool_frame::ToolWindowBloc<HotkeySettingEvent, HotkeySettingState> {
 public:
  using Emitter = bramble::Emitter<HotkeySettingState>;

  explicit HotkeySettingBloc(const router_wrapper::RouteSettings& settings);

  void refresh() override { add(HotkeySettingRefreshEvent{}); }

 private:
  QCoro::Task<void> _init(const HotkeySettingInitEvent& event, Emitter out);
  void _onRefresh(const HotkeySettingRefreshEvent& event, Emitter out);
};

}  // namespace hotkey
