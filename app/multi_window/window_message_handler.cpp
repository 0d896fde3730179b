/*
 * Routes calls from other windows onto this window's event bus and traces each one on standard
 * output. installWindowMessageHandler captures the window id once, so each trace names the
 * receiving window.
 */
#include "app/multi_window/window_message_handler.h"

#include <cstdio>

#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"

namespace multi_window {
void traceLine(const QString& line) {
  // The line break is appended before writing, and stdout is flushed at once, so a reader of piped
  // output sees each line as it is written.
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

namespace {
void traceReceived(int windowId, const MethodCall& call, int fromWindowId) {
  traceLine(QStringLiteral("multi-window: window %1 received \"%2\" from window %3")
                .arg(QString::number(windowId), call.method, QString::number(fromWindowId)));
}
}  // namespace

void windowMessageHandler(const MethodCall& call, int fromWindowId) {
  event_wrapper::sendEvent(OnMultiWindowEvent(fromWindowId, call.method, call.arguments));
}

void installWindowMessageHandler() {
  MultiWindowService& service = multiWindowService();
  // The id is read at install time, so the service must already carry this window's own id.
  const int windowId = service.windowId();
  service.setMethodHandler([windowId](const MethodCall& call, int fromWindowId) {
    traceReceived(windowId, call, fromWindowId);
    windowMessageHandler(call, fromWindowId);
  });
}

}  // namespace multi_window
