#include "app/tool_windows/hotkey/hotkey_setting_bloc.h"

#include <exception>

#include "app/manager/hotkey_setting_manager.h"
#include "foundation/log_wrapper/log_x.h"

namespace hotkey {
HotkeySettingBloc::HotkeySettingBloc(const router_wrapper::RouteSettings& settings)
    : ToolWindowBloc(bramble::makeState<HotkeySettingState>(settings)) {
  on<HotkeySettingInitEvent>(&HotkeySettingBloc::_init);
  on<HotkeySettingRefreshEvent>(&HotkeySettingBloc::_onRefresh);
}

QCoro::Task<void> HotkeySettingBloc::_init(const HotkeySettingInitEvent&, Emitter out) {
  try {
    auto asking = tool_frame::dragResizeEnabled();
    const bool dragResize = co_await std::move(asking);
    if (out.isDone()) co_return;
    state()->isDragResizeEnabled = dragResize;
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("hotkey window: no drag-resize answer: ") + QString::fromUtf8(e.what()));
  }
  if (out.isDone()) co_return;
  HotkeySettingManager& manager = HotkeySettingManager::instance();
  try {
    // What the file holds now, not what this window read before.
    auto loading = manager.loadFromFile(true);
    co_await std::move(loading);
  } catch (const std::exception& e) {
    // A table that cannot be read shows as an empty one; the file is left for the main window to mend.
    LogX::e(QStringLiteral("hotkey_cfg.json 无法读取：") + QString::fromUtf8(e.what()));
    manager.init();
  }
  if (out.isDone()) co_return;
  state()->hotkeyData = std::make_shared<HotkeyListEntity>(manager.data.clone());
  state()->viewStat = bramble::ViewStat::INITED;
  out(state()->clone());
}

void HotkeySettingBloc::_onRefresh(const HotkeySettingRefreshEvent&, Emitter out) { out(state()->clone()); }

}  // namespace hotkey
