/*
 * Sends a fire-and-forget call to the main window (id 0) through this window's service.
 */
#include "app/multi_window/multi_window_tools.h"

#include "app/multi_window/multi_window_service.h"

namespace multi_window {

void MultiWindowTools::sendEventToMain(const QString& method, const Json& args) {
  multiWindowService().invokeMethod(0, method, args);
}

}  // namespace multi_window
