#include "app/multi_window/on_multi_window_event.h"

#include "foundation/base/json_limits.h"

namespace multi_window {

std::optional<Json> OnMultiWindowEvent::argumentsObject(QString* why) const {
  QString error = QStringLiteral("the message is not a JSON object");
  std::optional<Json> message;
  if (arguments.is_string()) {
    base::JsonLimits limits;
    limits.maxBytes = kMaxArgumentsTextBytes;
    message = base::parseJsonWithLimits(arguments.get_ref<const std::string&>(), limits, &error);
  } else {
    message = arguments;
  }
  if (message && !message->is_object()) {
    error = QStringLiteral("the message is not a JSON object");
    message.reset();
  }
  if (!message && why) *why = error;
  return message;
}

}  // namespace multi_window
