#include "app/multi_window/window_pages.h"

#include "app/multi_window/hub/window_map.h"

namespace multi_window {

void installWindowPages() {
  // One line per tool window folder; a window without one opens empty.
}

}  // namespace multi_window
