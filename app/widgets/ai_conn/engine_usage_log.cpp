/*
 * Sends usage events and calls on the main window in a way that never stops the caller. A failure
 * is written to the warning log instead.
 */
#include "app/widgets/ai_conn/engine_usage_log.h"

#include <exception>

#include "app/grpc/grpc_window_channel.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/multi_window_tools.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace engine_list {

void sendUsageEvent(const QString& event, const QString& value) {
  // Window id 0 is taken as the main window. Any other window hands the event over the channel.
  if (base::WindowScope::current().windowId() != 0) {
    ps_link::GrpcWindowChannel::sendAliLog(event, value);
    return;
  }
  // An event sent before the log service is registered is logged and dropped, not queued.
  if (!services_factory::isRegistered<AliLog>()) {
    LogX::w(QStringLiteral("usage log not ready, dropped: ") + event + QStringLiteral(" ") + value);
    return;
  }
  services_factory::of<AliLog>().Send(event, value);
}

void tellMainWindow(const char* method) {
  try {
    multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(method));
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("%1 not sent to the main window: %2").arg(QString::fromLatin1(method), error.what()));
  }
}

}  // namespace engine_list
