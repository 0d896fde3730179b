#include "app/multi_window/hub/window_message_handler.h"

#include <cstdio>

#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/on_multi_window_event.h"

namespace multi_window {
namespace {
// Straight to the standard output, not the log: the developer's trace of calls between windows, like
// the router's trace of page opens. Arguments stay out of it; they can hold the user's prompts.
void traceReceived(int windowId, const MethodCall& call, int fromWindowId) {
  const QByteArray line = QStringLiteral("multi-window: window %1 received \"%2\" from window %3\n")
                              .arg(QString::number(windowId), call.method, QString::number(fromWindowId))
                              .toUtf8();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fflush(stdout);
}
}  // namespace

void windowMessageHandler(const MethodCall& call, int fromWindowId) {
  event_wrapper::sendEvent(OnMultiWindowEvent(fromWindowId, call.method, call.arguments));
}

void installWindowMessageHandler() {
  MultiWindowService& service = multiWindowService();
  const int windowId = service.windowId();
  service.setMethodHandler([windowId](const MethodCall& call, int fromWindowId) {
    traceReceived(windowId, call, fromWindowId);
    windowMessageHandler(call, fromWindowId);
  });
}

}  // namespace multi_window
