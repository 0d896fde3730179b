/*
 * Sends commands to a driven process over a local socket and reads back one answer per command.
 * Every named command builds a word list and goes through call(). call() escapes each word, joins
 * the words with tabs into one line, writes it and blocks until one answer line arrives: a status
 * word, optionally followed by a tab and a value. connectTo() must succeed first, since call()
 * gives up as soon as the socket is not connected.
 */
#include "testing/ui_driver/ui_driver_client.h"

#include <QDeadlineTimer>
#include <QThread>

namespace ui_driver {

QProcessEnvironment driverEnvironment(const QString& name, QProcessEnvironment base) {
  // The driven process reads its listening name from this variable, and LD_PRELOAD loads the
  // driver library from the path the build supplies as a macro.
  base.insert(QStringLiteral("LUMETRA_UI_DRIVER"), name);
  base.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LUMETRA_UI_DRIVER_PRELOAD));
  return base;
}

bool UiDriverClient::connectTo(const QString& socketName, int timeoutMs) {
  // The deadline is checked only before each try, and a try can take up to 500 ms plus a 100 ms
  // pause, so the limit can be exceeded by up to one try. abort() drops any half-open attempt
  // before retrying.
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    socket_.abort();
    socket_.connectToServer(socketName);
    if (socket_.waitForConnected(500)) return true;
    QThread::msleep(100);
  }
  return false;
}

Reply UiDriverClient::call(const QStringList& command, int timeoutMs) {
  // Backslashes are escaped first, so the ones added for tabs and newlines are not doubled again.
  // A real tab becomes backslash-t, while a literal backslash-t becomes backslash-backslash-t,
  // keeping the two apart.
  QStringList escaped;
  for (const QString& part : command) {
    QString p = part;
    p.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\t'), QLatin1String("\\t"));
    p.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped << p;
  }
  // Tabs separate the words and a newline ends the command, which is why both had to be escaped
  // inside words.
  socket_.write(escaped.join(QLatin1Char('\t')).toUtf8() + '\n');
  socket_.flush();
  QDeadlineTimer deadline(timeoutMs);
  // Waiting in 100 ms slices lets both the deadline and a dropped connection end the wait.
  while (!socket_.canReadLine()) {
    if (deadline.hasExpired() || socket_.state() != QLocalSocket::ConnectedState) {
      return {false, QStringLiteral("no answer to %1").arg(command.value(0))};
    }
    socket_.waitForReadyRead(100);
  }
  // chopped(1) removes the newline that canReadLine() guaranteed. Only the status "ok" counts as
  // success; any other status returns false with the value as the reason.
  const QString line = QString::fromUtf8(socket_.readLine()).chopped(1);
  const qsizetype tab = line.indexOf(QLatin1Char('\t'));
  const QString status = tab < 0 ? line : line.left(tab);
  QString value = tab < 0 ? QString() : line.mid(tab + 1);
  value.replace(QLatin1String("\\n"), QLatin1String("\n"));
  return {status == QLatin1String("ok"), value};
}

Reply UiDriverClient::waitFor(const QString& objectName, int timeoutMs) {
  // The socket waits five seconds longer than the driver is asked to, so the driver's own timeout
  // answer arrives first.
  return call({QStringLiteral("wait"), objectName, QString::number(timeoutMs)}, timeoutMs + 5000);
}

Reply UiDriverClient::waitGone(const QString& objectName, int timeoutMs) {
  return call({QStringLiteral("gone"), objectName, QString::number(timeoutMs)}, timeoutMs + 5000);
}

namespace {
// A point is sent as "x,y", for example (12.5, 40) becomes "12.5,40".
QString pointText(QPointF p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
}  // namespace

Reply UiDriverClient::click(const QString& objectName) { return call({QStringLiteral("click"), objectName}); }

Reply UiDriverClient::click(const QString& objectName, QPointF at) {
  return call({QStringLiteral("click"), objectName, pointText(at)});
}

Reply UiDriverClient::drag(const QString& objectName, QPointF from, QPointF to) {
  return call({QStringLiteral("drag"), objectName, pointText(from), pointText(to)});
}

Reply UiDriverClient::type(const QString& objectName, const QString& text) {
  return call({QStringLiteral("type"), objectName, text});
}

Reply UiDriverClient::key(const QString& objectName, const QString& keyName) {
  return call({QStringLiteral("key"), objectName, keyName});
}

Reply UiDriverClient::read(const QString& objectName) { return call({QStringLiteral("read"), objectName}); }

Reply UiDriverClient::property(const QString& objectName, const QString& name) {
  return call({QStringLiteral("prop"), objectName, name});
}

Reply UiDriverClient::list() { return call({QStringLiteral("list")}); }

Reply UiDriverClient::grab(const QString& objectName, const QString& path) {
  return call({QStringLiteral("grab"), objectName, path});
}

}  // namespace ui_driver
