#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "foundation/widget_collections/super_list_controller.h"

namespace engine_list {

using EngineListController = widget_collections::SuperListController<ai_engine::AIEngineItemEntity>;

// The window controller and the drag-resize flag come from the frame's state.
class AiEngineListState : public bramble::CloneableState<AiEngineListState, tool_frame::ToolWindowState> {
 public:
  // Handed over by the grid when it is made.
  std::shared_ptr<EngineListController> listController;
  // The time-out of the engine switch waiting for its test; null when none waits.
  QPointer<QTimer> switchTimer;
};

}  // namespace engine_list
