// Preloaded into a driven process. It registers a start-up routine with Qt, so it needs nothing from
// the program; without LUMETRA_UI_DRIVER in the environment it does nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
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

// A window takes one tap in any 200 ms and drops the others (its tap debounce); a designer's taps are
// further apart than that, and so are the driver's presses.
constexpr qint64 kPressGapMs = 250;
QElapsedTimer& lastPress() {
  static QElapsedTimer timer;
  return timer;
}

bool shown(const QWidget* w) { return w->isVisible() && w->window()->isVisible(); }

bool parsePoint(const QString& text, QPointF& point) {
  const QStringList xy = text.split(QLatin1Char(','));
  bool okX = false, okY = false;
  if (xy.size() == 2) point = QPointF(xy[0].toDouble(&okX), xy[1].toDouble(&okY));
  return okX && okY;
}

// The native window that holds `w` and the point `at` of `w` in that window's coordinates; null when
// the point falls outside the window (a widget scrolled or pushed out of view cannot be pressed).
QWindow* windowAt(QWidget* w, QPointF at, QPoint& inWindow) {
  QWidget* top = w->window();
  QWindow* window = top->windowHandle();
  if (!window) return nullptr;
  inWindow = w->mapTo(top, at.toPoint());
  // QTest takes the null point for "the window's centre"; one pixel off is still the same press.
  if (inWindow.isNull()) inWindow = QPoint(1, 1);
  return QRect(QPoint(0, 0), top->size()).contains(inWindow) ? window : nullptr;
}

// The widget a press at `at` of `top` reaches first, as Qt picks it: a widget holding the mouse, an
// open popup (a press outside it only closes it), else the topmost child there that takes mouse events.
QWidget* receiverAt(QWidget* top, QPoint at) {
  if (QWidget* grabber = QWidget::mouseGrabber()) return grabber;
  QWidget* popup = QApplication::activePopupWidget();
  if (popup && popup != top) {
    QWidget* under = popup->childAt(popup->mapFromGlobal(top->mapToGlobal(at)));
    return under ? under : popup;
  }
  QWidget* under = top->childAt(at);
  return under ? under : top;
}

// How an answer names the widget a press reached: the aimed-at widget when the press landed on it or
// on a part of it; else its object name, or that of the nearest named widget holding it, or its class.
QString nameOf(QWidget* reached, QWidget* aimed) {
  if (reached == aimed || aimed->isAncestorOf(reached)) return aimed->objectName();
  for (QWidget* named = reached; named; named = named->parentWidget()) {
    if (!named->objectName().isEmpty()) return named->objectName();
  }
  return QString::fromLatin1(reached->metaObject()->className());
}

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
  // Pages stacked in a navigator stay shown beneath the top one, so of two at one place the one a
  // press there reaches comes first: the one the user sees.
  const auto onTop = [](QWidget* w) {
    QWidget* reached = w->window()->childAt(w->mapTo(w->window(), w->rect().center()));
    return reached == w || w->isAncestorOf(reached);
  };
  std::sort(found.begin(), found.end(), [&](QWidget* a, QWidget* b) {
    const QPoint pa = a->mapToGlobal(QPoint(0, 0)), pb = b->mapToGlobal(QPoint(0, 0));
    if (pa.y() != pb.y()) return pa.y() < pb.y();
    if (pa.x() != pb.x()) return pa.x() < pb.x();
    return onTop(a) && !onTop(b);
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

// Types `text` into `w` as a designer's keyboard delivers it. Qt's test keys know ASCII alone (anything
// else aborts in their key table), so every other run of characters arrives as an input method's commit,
// the way a Chinese or Japanese input method hands over a finished phrase; a widget that takes no input
// method gets it as key presses carrying the text.
void typeText(QWidget* w, const QString& text) {
  const auto isAscii = [](QChar c) { return c.unicode() < 0x80; };
  for (qsizetype i = 0; i < text.size();) {
    if (isAscii(text[i])) {
      QTest::keyClick(w, char(text[i].unicode()));
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && !isAscii(text[end])) ++end;
    const QString run = text.mid(i, end - i);
    i = end;
    // The edit may be a focus proxy or a child of the named widget.
    QWidget* target = QApplication::focusWidget() &&
                              (QApplication::focusWidget() == w || w->isAncestorOf(QApplication::focusWidget()))
                          ? QApplication::focusWidget()
                          : w;
    if (target->testAttribute(Qt::WA_InputMethodEnabled)) {
      QInputMethodEvent commit;
      commit.setCommitString(run);
      QApplication::sendEvent(target, &commit);
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, run);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, run);
      QApplication::sendEvent(target, &press);
      QApplication::sendEvent(target, &release);
    }
  }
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
    if (socket_) {
      socket_->write((QString::fromLatin1(ok ? "ok\t" : "err\t") + value).toUtf8() + '\n');
      // Out at once: a tap on a window's close button may end the process before its loop runs again.
      socket_->flush();
    }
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
    // A round trip through the UI thread and nothing more: what measures how long that thread keeps a
    // press waiting must not itself keep it busy.
    if (cmd == QLatin1String("ping")) return answer(true);
    if (cmd == QLatin1String("list")) {
      QStringList names;
      for (QWidget* w : QApplication::allWidgets()) {
        if (!w->objectName().isEmpty() && shown(w)) names << w->objectName();
      }
      names.sort();
      return answer(true, names.join(QLatin1Char('\n')));
    }
    const bool press = cmd == QLatin1String("click") || cmd == QLatin1String("drag");
    if (press && lastPress().isValid() && lastPress().elapsed() < kPressGapMs) {
      QTimer::singleShot(kPressGapMs - lastPress().elapsed(), this, [this, p] { run(p); });
      return;
    }
    QWidget* w = findWidget(p.value(1));
    if (!w) return answer(false, QStringLiteral("no shown widget named %1").arg(p.value(1)));
    if (cmd == QLatin1String("click")) {
      // A point in the widget may be given; the centre otherwise.
      QPointF at = QRectF(w->rect()).center();
      if (p.size() > 2 && !parsePoint(p.value(2), at)) return answer(false, QStringLiteral("click wants x,y"));
      QPoint inWindow;
      QWindow* window = windowAt(w, at, inWindow);
      if (!window) return answer(false, QStringLiteral("%1 is not inside its window").arg(p.value(1)));
      // Who the press lands on is up to Qt's hit-testing, as for a designer's click: a mask, an overlay or
      // a popup above the widget takes it. The answer names the widget that took it.
      const QString hit = nameOf(receiverAt(w->window(), inWindow), w);
      // A press may close the window (a close button acts on release, a menu row may act on press).
      const QPointer<QWindow> target(window);
      QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow);
      if (target) QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow);
      lastPress().start();
      return answer(true, hit);
    }
    if (cmd == QLatin1String("drag")) {
      // Press at one point of the widget, move there in steps with the button held, release; all at the
      // window, so the press goes to whatever a real press there would reach.
      QPointF a, b;
      if (!parsePoint(p.value(2), a) || !parsePoint(p.value(3), b)) {
        return answer(false, QStringLiteral("drag wants x,y x,y"));
      }
      QPoint from, to;
      QWindow* window = windowAt(w, a, from);
      if (!window || !windowAt(w, b, to)) {
        return answer(false, QStringLiteral("the drag leaves %1's window").arg(p.value(1)));
      }
      const QString hit = nameOf(receiverAt(w->window(), from), w);
      const QPointer<QWindow> target(window);
      QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
      constexpr int kSteps = 10;
      for (int i = 1; i <= kSteps && target; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / kSteps);
      }
      if (target) QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
      lastPress().start();
      return answer(true, hit);
    }
    if (cmd == QLatin1String("type")) {
      w->setFocus(Qt::OtherFocusReason);
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->selectAll();
      if (auto* e = qobject_cast<QTextEdit*>(w)) e->selectAll();
      QTest::keyClick(w, Qt::Key_Delete);
      typeText(w, p.value(2));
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
