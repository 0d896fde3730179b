#pragma once

#include <memory>

#include "app/manager/hotkey_list_entity.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "foundation/bramble/i_event.h"
#include "foundation/widget_collections/super_list_controller.h"

namespace hotkey {

using HotkeyListController = widget_collections::SuperListController<HotkeyItemEntity>;

// The hotkey window's state. `hotkeyData` is the window's own copy of the table: ticks change it,
// nothing writes it back. Clones share it and the list controller.
class HotkeySettingState : public bramble::CloneableState<HotkeySettingState, tool_frame::ToolWindowState> {
 public:
  std::shared_ptr<HotkeyListEntity> hotkeyData = std::make_shared<HotkeyListEntity>();
  std::shared_ptr<HotkeyListController> listController;
  // The row whose key cell was tapped last; -1 for none.
  int selectedRow = -1;
};

class HotkeySettingEvent : public bramble::IEvent {};
class HotkeySettingInitEvent : public HotkeySettingEvent {};
class HotkeySettingRefreshEvent : public HotkeySettingEvent {};

}  // namespace hotkey
