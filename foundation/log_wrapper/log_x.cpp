#include "foundation/log_wrapper/log_x.h"

#include <QDebug>

#include "foundation/base/window_scope.h"

namespace log_wrapper {
namespace {
#ifdef NDEBUG
bool gPlatformOutput = false;
#else
bool gPlatformOutput = true;
#endif

// Logging must never raise: a message sent while no window exists (before main() builds its scope,
// or from a destructor after it is gone) still reaches the developer's console, just not a store.
void toConsole(LogItemType type, const QString& text) {
  if (!base::WindowScope::hasCurrent()) return;
  ConsoleStorage::shared().log(type, text);
}

void logE(const QString& text) { toConsole(LogItemType::error, text); }
void logI(const QString& text) { toConsole(LogItemType::info, text); }
void logW(const QString& text) { toConsole(LogItemType::warn, text); }
void logD(const QString& text) { toConsole(LogItemType::debug, text); }

void errorSink(const QString& text) { LogX::e(text); }
}  // namespace

void LogX::e(const QString& message, const QString& tag) {
  const QString text = tag + message;
  if (gPlatformOutput) qCritical().noquote() << text;
  logE(text);
}

void LogX::i(const QString& message, const QString& tag) {
  const QString text = tag + message;
  if (gPlatformOutput) qInfo().noquote() << text;
  logI(text);
}

void LogX::w(const QString& message) {
  if (gPlatformOutput) qWarning().noquote() << message;
  logW(message);
}

void LogX::d(const QString& message) {
  if (gPlatformOutput) qDebug().noquote() << message;
  logD(message);
}

void LogX::setPlatformOutput(bool on) { gPlatformOutput = on; }

void LogX::installAsErrorSink() { base::setErrorSink(&errorSink); }

}  // namespace log_wrapper
