#include "app/multi_window/window_message_handler.h"

#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"

namespace multi_window {

void windowMessageHandler(const MethodCall& call, int fromWindowId) {
  event_wrapper::sendEvent(OnMultiWindowEvent(fromWindowId, call.method, call.arguments));
}

void installWindowMessageHandler() { multiWindowService().setMethodHandler(&windowMessageHandler); }

}  // namespace multi_window
