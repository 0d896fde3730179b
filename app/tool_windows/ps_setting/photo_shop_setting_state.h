#pragma once

#include <memory>

#include "app/photoshop/photoshop_config.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "foundation/widget_collections/super_list_controller.h"

namespace ps_setting {

using PsListController = widget_collections::SuperListController<photoshop::PhotoshopItem>;

// The Photoshop settings window's state. Clones share the text and list controllers.
class PhotoShopSettingState : public bramble::CloneableState<PhotoShopSettingState, tool_frame::ToolWindowState> {
 public:
  // Set by the list when it starts.
  std::shared_ptr<PsListController> listController;
  // The configuration dialog's path and name boxes.
  std::shared_ptr<widgets::TextEditController> pathController = std::make_shared<widgets::TextEditController>();
  std::shared_ptr<widgets::TextEditController> notesController = std::make_shared<widgets::TextEditController>();
  // The list position of the tile whose edit icon was tapped last.
  int editIndex = -1;
};

}  // namespace ps_setting
