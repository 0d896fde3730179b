/*
 * Keeps one window's entries in a list and emits logsChanged after each recorded entry and after
 * every clear.
 */
#include "foundation/log_wrapper/console_storage.h"

#include "foundation/base/window_scope.h"

namespace log_wrapper {

ConsoleStorage& ConsoleStorage::shared() {
  struct Holder {
    ConsoleStorage storage;
  };
  return base::WindowScope::current().slot<Holder>().storage;
}

void ConsoleStorage::log(LogItemType type, const QString& msg) {
  _addLog(LogItem{msg, type, QDateTime::currentDateTime()});
}

void ConsoleStorage::_addLog(LogItem item) {
  // While the switch is off, entries are dropped and no signal is sent.
  if (!enabled) return;
  logs_.append(std::move(item));
  emit logsChanged();
}

// Emits even when the list was already empty, and regardless of the switch.
void ConsoleStorage::clear() {
  logs_.clear();
  emit logsChanged();
}

}  // namespace log_wrapper
