// Preloaded into a driven process. It registers a start-up routine with Qt, so it needs nothing from
// the program; without LUMETRA_UI_DRIVER in the environment it does nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

QString unescape(QString s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
      const QChar n = s[++i];
      out += n == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool shown(const QWidget* w) { return w->isVisible() && w->window()->isVisible(); }

// The first shown widget of that name; a name may carry "#k" to take the k-th (0-based) of several,
// and a name ending in "*" matches every name that starts with the rest.
QWidget* findWidget(const QString& query) {
  QString name = query;
  int index = 0;
  const qsizetype hash = query.lastIndexOf(QLatin1Char('#'));
  if (hash > 0) {
    bool ok = false;
    const int k = query.mid(hash + 1).toInt(&ok);
    if (ok) {
      name = query.left(hash);
      index = k;
    }
  }
  const bool prefix = name.endsWith(QLatin1Char('*'));
  if (prefix) name.chop(1);
  QList<QWidget*> found;
  for (QWidget* w : QApplication::allWidgets()) {
    const bool named = prefix ? w->objectName().startsWith(name) : w->objectName() == name;
    if (named && shown(w)) found << w;
  }
  // allWidgets() has no stable order; screen order (top to bottom, left to right) is what a test means.
  std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapToGlobal(QPoint(0, 0)), pb = b->mapToGlobal(QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  return index < found.size() ? found.at(index) : nullptr;
}

QString textOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return w->property("text").toString();
}

class Connection : public QObject {
 public:
  explicit Connection(QLocalSocket* socket) : QObject(socket), socket_(socket) {
    connect(socket, &QLocalSocket::readyRead, this, [this] { next(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }

 private:
  void answer(bool ok, QString value = {}) {
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    if (socket_) socket_->write((QString::fromLatin1(ok ? "ok\t" : "err\t") + value).toUtf8() + '\n');
    busy_ = false;
    QTimer::singleShot(0, this, [this] { next(); });
  }

  void next() {
    if (busy_ || !socket_ || !socket_->canReadLine()) return;
    busy_ = true;
    const QString line = QString::fromUtf8(socket_->readLine()).chopped(1);
    QStringList parts;
    for (const QString& p : line.split(QLatin1Char('\t'))) parts << unescape(p);
    run(parts);
  }

  void poll(const QString& name, bool wantShown, QDeadlineTimer deadline) {
    const bool there = findWidget(name) != nullptr;
    if (there == wantShown) return answer(true);
    if (deadline.hasExpired()) return answer(false, QStringLiteral("timed out waiting for %1").arg(name));
    QTimer::singleShot(50, this, [this, name, wantShown, deadline] { poll(name, wantShown, deadline); });
  }

  void run(const QStringList& p) {
    const QString cmd = p.value(0);
    if (cmd == QLatin1String("wait") || cmd == QLatin1String("gone")) {
      return poll(p.value(1), cmd == QLatin1String("wait"), QDeadlineTimer(p.value(2).toInt()));
    }
    if (cmd == QLatin1String("list")) {
      QStringList names;
      for (QWidget* w : QApplication::allWidgets()) {
        if (!w->objectName().isEmpty() && shown(w)) names << w->objectName();
      }
      names.sort();
      return answer(true, names.join(QLatin1Char('\n')));
    }
    QWidget* w = findWidget(p.value(1));
    if (!w) return answer(false, QStringLiteral("no shown widget named %1").arg(p.value(1)));
    if (cmd == QLatin1String("click")) {
      QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
      return answer(true);
    }
    if (cmd == QLatin1String("drag")) {
      // Press at one point of the widget, move there in steps with the button held, release.
      const QStringList from = p.value(2).split(QLatin1Char(','));
      const QStringList to = p.value(3).split(QLatin1Char(','));
      if (from.size() != 2 || to.size() != 2) return answer(false, QStringLiteral("drag wants x,y x,y"));
      const QPointF a(from[0].toDouble(), from[1].toDouble());
      const QPointF b(to[0].toDouble(), to[1].toDouble());
      QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a.toPoint());
      constexpr int kSteps = 10;
      for (int i = 1; i <= kSteps; ++i) {
        const QPointF at = a + (b - a) * (double(i) / kSteps);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
      }
      QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b.toPoint());
      return answer(true);
    }
    if (cmd == QLatin1String("type")) {
      w->setFocus(Qt::OtherFocusReason);
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->selectAll();
      if (auto* e = qobject_cast<QTextEdit*>(w)) e->selectAll();
      QTest::keyClick(w, Qt::Key_Delete);
      QTest::keyClicks(w, p.value(2));
      return answer(true, textOf(w));
    }
    if (cmd == QLatin1String("key")) {
      const QKeySequence sequence = QKeySequence::fromString(p.value(2));
      if (sequence.isEmpty()) return answer(false, QStringLiteral("unknown key %1").arg(p.value(2)));
      const QKeyCombination combination = sequence[0];
      QTest::keyClick(w, combination.key(), combination.keyboardModifiers());
      return answer(true);
    }
    if (cmd == QLatin1String("read")) return answer(true, textOf(w));
    if (cmd == QLatin1String("prop")) return answer(true, w->property(p.value(2).toUtf8().constData()).toString());
    if (cmd == QLatin1String("grab")) {
      const bool saved = w->window()->grab().save(p.value(2));
      return answer(saved, saved ? QString() : QStringLiteral("cannot write %1").arg(p.value(2)));
    }
    answer(false, QStringLiteral("unknown command %1").arg(cmd));
  }

  QPointer<QLocalSocket> socket_;
  bool busy_ = false;
};

void startDriver() {
  const QString base = qEnvironmentVariable("LUMETRA_UI_DRIVER");
  if (base.isEmpty()) return;
  // The server starts once the event loop runs; the application object is still being built here.
  QTimer::singleShot(0, qApp, [base] {
    // A window that began as a spare was handed its command line; the program records it on the
    // application object.
    const QVariant handed = qApp->property("windowArguments");
    const QStringList args = handed.isValid() ? handed.toStringList() : QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("multi_window"));
    const QString name =
        base + (at >= 0 && at + 1 < args.size() ? QStringLiteral("-w") + args.at(at + 1) : QStringLiteral("-main"));
    auto* server = new QLocalServer(qApp);
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
      qWarning("ui driver: cannot listen on %s", qPrintable(name));
      return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
      while (QLocalSocket* socket = server->nextPendingConnection()) new Connection(socket);
    });
  });
}

struct Registration {
  Registration() { qAddPreRoutine(&startDriver); }
} registration;

}  // namespace
