/*
 * Reads the arguments of a call from another window as a JSON object, parsing text through size
 * limits, and hands a prompt refresh on only when the hub-stamped sender is the prompt editor.
 */
#include "app/multi_window/on_multi_window_event.h"

#include "app/multi_window/enum_window.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"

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
  // Text that parses to an array or scalar, and a value sent as is that is not a map (null
  // included), ends here with no result.
  if (message && !message->is_object()) {
    error = QStringLiteral("the message is not a JSON object");
    message.reset();
  }
  if (!message && why) *why = error;
  return message;
}

std::optional<Json> OnMultiWindowEvent::promptRefreshFromEditor() const {
  // Only the editor may rewrite the prompts; the hub stamps the sender, the payload cannot fake it.
  if (fromWindowId != EnumWindow::PROMPT_WORD.id()) {
    LogX::w(QStringLiteral("refresh_prompt from window %1 ignored").arg(fromWindowId));
    return std::nullopt;
  }
  QString why;
  std::optional<Json> read = argumentsObject(&why);
  // The caller gets the same empty result either way; only the log tells a refused sender from an
  // unreadable payload.
  if (!read) LogX::e(QStringLiteral("refresh_prompt cannot be read: ") + why);
  return read;
}

}  // namespace multi_window
