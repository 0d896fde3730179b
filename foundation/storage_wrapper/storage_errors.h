#pragma once

#include <stdexcept>

#include <QString>

namespace storage_wrapper {

// A stored text that does not parse as the number type the caller asked for.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A read of a present entry as a type the store cannot convert its text to.
class UnsupportedTypeError : public std::runtime_error {
 public:
  explicit UnsupportedTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace storage_wrapper
