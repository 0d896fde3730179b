/*
 * Watches every key event in the application through one event filter and calls the handlers when
 * the configured key is pressed with exactly the configured modifiers, and released after such a
 * press, while the owner's window is active. The filter never consumes an event, so the key still
 * reaches its widget.
 */
#include "app/multi_window/hotkey/in_window_hotkey.h"

#include <QApplication>
#include <QKeyEvent>

namespace hotkey {

InWindowHotkey::InWindowHotkey(QWidget* owner, Qt::Key key, Qt::KeyboardModifiers modifiers, Handler onKeyDown,
                               Handler onKeyUp)
    : QObject(owner),
      owner_(owner),
      key_(key),
      modifiers_(modifiers),
      onKeyDown_(std::move(onKeyDown)),
      onKeyUp_(std::move(onKeyUp)) {
  // Installed on the application, so key events for any widget in the window pass through
  // eventFilter().
  qApp->installEventFilter(this);
}

InWindowHotkey::~InWindowHotkey() { qApp->removeEventFilter(this); }

QString InWindowHotkey::description() const {
  return QKeySequence(QKeyCombination(modifiers_, key_)).toString(QKeySequence::PortableText);
}

bool InWindowHotkey::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  const bool release = event->type() == QEvent::KeyRelease;
  // Once the owner has been deleted, the filter does nothing at all.
  if ((!press && !release) || !owner_) return false;
  // A key event passes the filter again for each parent it propagates to; only its first receiver
  // (the focus widget, or the window when nothing has the focus) counts.
  auto* target = qobject_cast<QWidget*>(watched);
  QWidget* window = owner_->window();
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : window;
  if (!target || target != first || target->window() != window || !window->isActiveWindow()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Auto-repeats are ignored, so one held key gives a single down and a single up.
  if (key->key() != key_ || key->isAutoRepeat()) return false;
  // Only Shift, Ctrl, Alt and Meta are compared, and they must match exactly: a hotkey of Alt+Q
  // does not fire on Ctrl+Alt+Q, while a keypad flag makes no difference.
  if (press && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
                   modifiers_) {
    down_ = true;
    if (onKeyDown_) onKeyDown_(description());
  } else if (release && down_) {
    down_ = false;
    if (onKeyUp_) onKeyUp_(description());
  }
  return false;
}

}  // namespace hotkey
