#include "foundation/log_wrapper/console.h"

#include <QWidget>

#include "foundation/log_wrapper/console_sheet.h"
#include "foundation/log_wrapper/console_storage.h"

namespace log_wrapper {

void Console::logEnabled(bool enabled) { ConsoleStorage::shared().enabled = enabled; }

ConsoleScreen* Console::showConsoleLog(QWidget* window) {
  if (!window) return nullptr;
  // The sheet covers the whole top-level window, whichever of its widgets asked.
  auto* sheet = new ConsoleSheet(window->window(), ConsoleStorage::shared());
  return sheet->screen();
}

}  // namespace log_wrapper
