#pragma once

#include <QString>

#include "foundation/log_wrapper/console_storage.h"

namespace log_wrapper {

// The one logging facade. Every call prints to the developer's console (debug builds) and records
// into the current window's console store. e and i take an optional tag put directly in front of
// the message, without a separator.
class LogX {
 public:
  static void e(const QString& message, const QString& tag = QString());
  static void i(const QString& message, const QString& tag = QString());
  static void w(const QString& message);
  static void d(const QString& message);

  // The developer's console output; on in debug builds, off in release builds.
  static void setPlatformOutput(bool on);
  // Routes foundation errors that have no caller (failed background tasks) into LogX.e.
  static void installAsErrorSink();
};

}  // namespace log_wrapper

using log_wrapper::LogX;
