/*
 * Applies operations to the attached top-level widget, holding them in order until attach is
 * called. The widget is held through a QPointer, so once it is destroyed, later operations are
 * dropped rather than queued. Frameless and title-bar-hidden are tracked separately here because
 * both map onto one Qt hint.
 */
#include "app/multi_window/window_operation_applier.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace multi_window {

using Kind = WindowOperation::Kind;

void WindowOperationApplier::attach(QWidget* window) {
  window_ = window;
  attached_ = true;
  // The queue is swapped out before replay, so apply never pushes into the list being iterated.
  // attached_ is already set by then, so replayed operations are applied rather than queued again.
  std::vector<WindowOperation> waiting;
  waiting.swap(pending_);
  for (const WindowOperation& op : waiting) apply(op);
}

void WindowOperationApplier::apply(const WindowOperation& op) {
  if (!attached_) {
    pending_.push_back(op);
    return;
  }
  // Once the widget has been destroyed, operations are dropped.
  if (QWidget* w = window_) applyNow(w, op);
}

void WindowOperationApplier::setFlagKeepingVisibility(QWidget* w, Qt::WindowType flag, bool on) {
  // When the flag already matches, nothing is done, which spares a recreation of the native
  // window.
  if (w->windowFlags().testFlag(flag) == on) return;
  // Changing a top-level's flags recreates its native window hidden; put it back as it was.
  const bool wasVisible = w->isVisible();
  w->setWindowFlag(flag, on);
  if (wasVisible) w->show();
}

void WindowOperationApplier::applyNow(QWidget* w, const WindowOperation& op) {
  switch (op.kind) {
    case Kind::setFrame:
      // QRectF::toRect rounds each value to the nearest integer.
      w->setGeometry(op.frame.toRect());
      break;
    case Kind::setMinimumSize:
      w->setMinimumSize(op.frame.size().toSize());
      break;
    case Kind::setMaximumSize:
      w->setMaximumSize(op.frame.size().toSize());
      break;
    case Kind::center: {
      // Falls back to the primary screen for a widget not yet on a screen; with no screen at all,
      // centring does nothing.
      QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
      if (!screen) break;
      QRect frame = w->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      w->move(frame.topLeft());
      break;
    }
    case Kind::setTitle:
      w->setWindowTitle(op.title);
      break;
    case Kind::setTitleBarHidden:
      // Qt has no title-bar-only switch; both requests mean a window without system frame.
      titleBarHidden_ = op.value;
      // The hint stays on while either request is on. For example, hiding the title bar and then
      // setting frameless to false keeps the window frameless.
      setFlagKeepingVisibility(w, Qt::FramelessWindowHint, titleBarHidden_ || frameless_);
      break;
    case Kind::setFrameless:
      frameless_ = op.value;
      setFlagKeepingVisibility(w, Qt::FramelessWindowHint, titleBarHidden_ || frameless_);
      break;
    case Kind::setAlwaysOnTop:
      setFlagKeepingVisibility(w, Qt::WindowStaysOnTopHint, op.value);
      break;
    case Kind::show:
      w->show();
      break;
    case Kind::focus:
      // A minimized window is restored first, so focusing brings it back into view.
      if (w->isMinimized()) w->showNormal();
      w->raise();
      w->activateWindow();
      break;
    case Kind::close:
      w->close();
      break;
    case Kind::minimize:
      w->showMinimized();
      break;
    case Kind::startDragging:
      // Without a native window yet, nothing happens.
      if (QWindow* handle = w->windowHandle()) handle->startSystemMove();
      break;
  }
}

}  // namespace multi_window
