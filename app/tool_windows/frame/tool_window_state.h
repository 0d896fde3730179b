#pragma once

#include <memory>

#include "app/multi_window/window_controller.h"
#include "foundation/bramble/i_state.h"

namespace tool_frame {

// What every tool window's state holds beyond the page's view status and route settings. A window's
// state derives from it: `class XState : public bramble::CloneableState<XState, tool_frame::ToolWindowState>`.
class ToolWindowState : public bramble::IState {
 public:
  // Written by the view into each state it renders, so it is known from the first rendering on.
  std::shared_ptr<multi_window::WindowController> windowController;
  // Off until the first event's handler asks the platform (dragResizeEnabled()).
  bool isDragResizeEnabled = false;
};

}  // namespace tool_frame
