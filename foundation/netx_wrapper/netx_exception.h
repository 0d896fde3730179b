#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

namespace netx_wrapper {

enum class NetXErrorType { timeout, incorrect, unknown, interrupt };

// Every transport failure reaches callers as one family. The code is the answer's HTTP status when
// an answer came, otherwise the fixed code of the failure kind, so callers can switch on either.
class NetXException : public std::runtime_error {
 public:
  NetXException(int code, const QString& message, NetXErrorType type);

  int code() const { return code_; }
  QString message() const { return message_; }
  NetXErrorType type() const { return type_; }

 private:
  int code_;
  QString message_;
  NetXErrorType type_;
};

class NetXTimeoutError : public NetXException {
 public:
  static constexpr int kNoAnswerCode = -40000;
  NetXTimeoutError(std::optional<int> status, const QString& message);
};

class NetXServerError : public NetXException {
 public:
  static constexpr int kNoAnswerCode = -50000;
  NetXServerError(std::optional<int> status, const QString& message);
};

class NetXUnknownError : public NetXException {
 public:
  static constexpr int kNoAnswerCode = -10000;
  NetXUnknownError(std::optional<int> status, const QString& message);
};

class NetXInterruptError : public NetXException {
 public:
  static constexpr int kNoAnswerCode = -99999;
  NetXInterruptError(std::optional<int> status, const QString& message);
};

// "timeout", "incorrect", "unknown", "interrupt".
QString netXErrorTypeName(NetXErrorType type);

}  // namespace netx_wrapper
