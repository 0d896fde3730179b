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

// The window's in-app console store. Records only while its switch is on; entries stay in memory
// until clear() or the end of the window.
class ConsoleStorage : public QObject {
  Q_OBJECT
 public:
  // The current window's store, made at first use. Throws base::PlainTextError without a WindowScope.
  static ConsoleStorage& shared();

  bool enabled = false;

  // Stamps the entry with the current local time.
  void log(LogItemType type, const QString& msg);
  void clear();
  const QList<LogItem>& logs() const { return logs_; }

 signals:
  // Emitted synchronously after every change, so an open console redraws before log() returns.
  void logsChanged();

 private:
  void _addLog(LogItem item);
  QList<LogItem> logs_;
};

}  // namespace log_wrapper
