#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace log_wrapper {

enum class LogItemType { debug, info, warn, error };

struct LogItem {
  QString message;
  LogItemType type = LogItemType::debug;
  QDateTime time;
};

// The window's in-app console store. Records only while its switch is on; entries stay in memory.
class ConsoleStorage : public QObject {
  Q_OBJECT
 public:
  static ConsoleStorage& shared();

  bool enabled = false;

  void log(LogItemType type, const QString& msg);
  void clear();
  const QList<LogItem>& logs() const { return logs_; }

 signals:
  void logsChanged();

 private:
  void _addLog(LogItem item);
  QList<LogItem> logs_;
};

// The one logging facade. e and i take an optional tag put directly in front of the message.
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
