#pragma once

#include <stdexcept>

#include <QString>

namespace marlinx {

// How a native channel call failed: the native side answered with an error, or nothing on it
// implements the method.
class ChannelCallError : public std::runtime_error {
 public:
  enum class Kind { error, notImplemented };

  ChannelCallError(Kind kind, QString code, QString message);

  Kind kind() const { return kind_; }
  bool isNotImplemented() const { return kind_ == Kind::notImplemented; }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  Kind kind_;
  QString code_;
  QString message_;
};

}  // namespace marlinx
