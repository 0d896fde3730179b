#include "app/multi_window/window_pages.h"

#include "app/multi_window/hub/window_map.h"
#include "app/multi_window/sd_advance/sd_advance_view.h"

namespace multi_window {

void installWindowPages() {
  // One line per tool window folder; a window without one opens empty.
  setWindowPage(EnumWindow::AI_SD_ADVANCE, tool_frame::pageBuilder<sd_advance::SdAdvancePage>());
}

}  // namespace multi_window
