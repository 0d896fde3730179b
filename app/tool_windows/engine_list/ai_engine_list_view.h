#pragma once

#include <memory>

#include <QWidget>

#include "app/tool_windows/engine_list/ai_engine_list_bloc.h"
#include "app/tool_windows/frame/tool_window_view.h"

namespace engine_list {

class AIEngineListView;

// The engine list window's body under the frame's title bar: the engine grid, the add button and the
// help link.
class AiEngineListView : public tool_frame::ToolWindowViewOf<AiEngineListBloc> {
 public:
  AiEngineListView(std::shared_ptr<multi_window::WindowController> windowController, AiEngineListBloc* bloc);

  // Null until the list is loaded.
  AIEngineListView* grid() const { return grid_; }

 protected:
  void render() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildBody();

  AIEngineListView* grid_ = nullptr;
};

}  // namespace engine_list
