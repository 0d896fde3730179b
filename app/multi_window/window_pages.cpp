#include "app/multi_window/window_pages.h"

#include "app/multi_window/engine_list/ai_engine_list_page.h"
#include "app/multi_window/hub/window_map.h"

namespace multi_window {

void installWindowPages() {
  // One line per tool window folder; a window without one opens empty.
  setWindowPage(EnumWindow::AI_ENGINE_LIST, tool_frame::pageBuilder<engine_list::AiEngineListPage>());
}

}  // namespace multi_window
