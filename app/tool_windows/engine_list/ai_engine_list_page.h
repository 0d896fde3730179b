#pragma once

#include "app/tool_windows/engine_list/ai_engine_list_bloc.h"
#include "app/tool_windows/engine_list/ai_engine_list_view.h"
#include "app/tool_windows/frame/tool_window_page.h"

namespace engine_list {

// The engine list window's page: the bloc gets its first event at once and closes with the page.
using AiEngineListPage = tool_frame::ToolWindowPage<AiEngineListBloc, AiEngineListView, AiEngineListInitEvent>;

}  // namespace engine_list
