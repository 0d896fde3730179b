#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace base {

// A programming error raised as a fixed text (an unregistered service, the store used before init,
// navigation before the navigator exists). Callers and tests compare what() with the exact text.
class PlainTextError : public std::logic_error {
 public:
  explicit PlainTextError(const std::string& text) : std::logic_error(text) {}
  explicit PlainTextError(const QString& text) : std::logic_error(text.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};

}  // namespace base
