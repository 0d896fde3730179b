/*
 * Builds the exception's what() text from the kind, code and message, and keeps each part for
 * callers to read separately.
 */
#include "foundation/marlinx/channel_call_error.h"

#include <utility>

namespace marlinx {
namespace {
// A not-implemented failure ignores the code. An error with code "E1" and an empty message reads
// "native error E1", with no trailing colon.
std::string describe(ChannelCallError::Kind kind, const QString& code, const QString& message) {
  if (kind == ChannelCallError::Kind::notImplemented) return "no native implementation: " + message.toStdString();
  return "native error " + code.toStdString() + (message.isEmpty() ? "" : ": " + message.toStdString());
}
}  // namespace

ChannelCallError::ChannelCallError(Kind kind, QString code, QString message)
    : std::runtime_error(describe(kind, code, message)),
      kind_(kind),
      code_(std::move(code)),
      message_(std::move(message)) {}

}  // namespace marlinx
