/*
 * Sends MarlinX calls over the "marlinx" method channel of the given messenger and turns each
 * native answer into the platform's result type.
 */
#include "foundation/marlinx/method_channel_marlinx.h"

#include "foundation/marlinx/channel_call_error.h"
#include "foundation/marlinx/invoke_method_async.h"

namespace marlinx {

MethodChannelMarlinx::MethodChannelMarlinx(native_plugin::BinaryMessenger& messenger)
    : channel_(messenger, "marlinx") {}

QCoro::Task<std::optional<QString>> MethodChannelMarlinx::launchApplication(QString path) {
  native_plugin::ChannelMap arguments{{"path", path.toStdString()}};
  const native_plugin::ChannelValue answer =
      co_await invokeMethodAsync(channel_, "launchApplication", native_plugin::ChannelValue(std::move(arguments)));
  // A null answer becomes no value and a text becomes a QString; any other type, such as a number
  // or a map, ends the task with ChannelCallError.
  if (answer.isNull()) co_return std::nullopt;
  if (const auto* text = answer.getIf<std::string>()) co_return QString::fromStdString(*text);
  throw ChannelCallError(ChannelCallError::Kind::error, QStringLiteral("unexpected_answer"),
                         QString::fromStdString("launchApplication answered " + native_plugin::describe(answer)));
}

}  // namespace marlinx
