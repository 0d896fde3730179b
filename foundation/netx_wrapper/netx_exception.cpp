/*
 * Builds the transport error family. Each subclass hands the shared base the HTTP status when
 * there is one, otherwise its own fixed negative code, together with its kind. The message is kept
 * both as text and as what().
 */
#include "foundation/netx_wrapper/netx_exception.h"

namespace netx_wrapper {

NetXException::NetXException(int code, const QString& message, NetXErrorType type)
    : std::runtime_error(message.toStdString()), code_(code), message_(message), type_(type) {}

// Example: a timeout with no answer gets code -40000, while one that follows a 504 answer keeps
// 504.
NetXTimeoutError::NetXTimeoutError(std::optional<int> status, const QString& message)
    : NetXException(status.value_or(kNoAnswerCode), message, NetXErrorType::timeout) {}

NetXServerError::NetXServerError(std::optional<int> status, const QString& message)
    : NetXException(status.value_or(kNoAnswerCode), message, NetXErrorType::incorrect) {}

NetXUnknownError::NetXUnknownError(std::optional<int> status, const QString& message)
    : NetXException(status.value_or(kNoAnswerCode), message, NetXErrorType::unknown) {}

NetXInterruptError::NetXInterruptError(std::optional<int> status, const QString& message)
    : NetXException(status.value_or(kNoAnswerCode), message, NetXErrorType::interrupt) {}

QString netXErrorTypeName(NetXErrorType type) {
  switch (type) {
    case NetXErrorType::timeout:
      return QStringLiteral("timeout");
    case NetXErrorType::incorrect:
      return QStringLiteral("incorrect");
    case NetXErrorType::unknown:
      return QStringLiteral("unknown");
    case NetXErrorType::interrupt:
      return QStringLiteral("interrupt");
  }
  // Reached only when a value outside the four enumerators is cast in; it then falls back to the
  // unknown name.
  return QStringLiteral("unknown");
}

}  // namespace netx_wrapper
