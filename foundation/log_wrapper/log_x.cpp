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

void logE(const QString& text) { ConsoleStorage::shared().log(LogItemType::error, text); }
void logI(const QString& text) { ConsoleStorage::shared().log(LogItemType::info, text); }
void logW(const QString& text) { ConsoleStorage::shared().log(LogItemType::warn, text); }
void logD(const QString& text) { ConsoleStorage::shared().log(LogItemType::debug, text); }

void errorSink(const QString& text) { LogX::e(text); }
}  // namespace

ConsoleStorage& ConsoleStorage::shared() {
  struct Holder {
    ConsoleStorage storage;
  };
  return base::WindowScope::current().slot<Holder>().storage;
}

void ConsoleStorage::log(LogItemType type, const QString& msg) { _addLog(LogItem{msg, type, QDateTime::currentDateTime()}); }

void ConsoleStorage::_addLog(LogItem item) {
  if (!enabled) return;
  logs_.append(std::move(item));
  emit logsChanged();
}

void ConsoleStorage::clear() {
  logs_.clear();
  emit logsChanged();
}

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
