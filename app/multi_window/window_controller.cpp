/*
 * Gives each window operation a named method that builds the matching WindowOperation record and
 * passes it to the sink chosen at construction. The sink either applies the record in this process
 * or carries it elsewhere.
 */
#include "app/multi_window/window_controller.h"

#include <utility>

namespace multi_window {

using Kind = WindowOperation::Kind;

WindowController::WindowController(int windowId, Sink sink) : windowId_(windowId), sink_(std::move(sink)) {}

void WindowController::apply(const WindowOperation& op) {
  // With an empty sink, every call does nothing.
  if (sink_) sink_(op);
}

void WindowController::setFrame(const QRectF& frame) { apply({Kind::setFrame, frame, {}, false}); }

void WindowController::setMinimumSize(const QSizeF& size) {
  // A size travels in the frame field, anchored at the origin, and only its size is read back. For
  // example, a 300×200 minimum becomes the frame (0, 0, 300, 200).
  apply({Kind::setMinimumSize, QRectF(QPointF(0, 0), size), {}, false});
}

void WindowController::setMaximumSize(const QSizeF& size) {
  apply({Kind::setMaximumSize, QRectF(QPointF(0, 0), size), {}, false});
}

// Operations without a payload leave frame and title empty and value false, so two such records
// compare equal whenever their kinds match.
void WindowController::center() { apply({Kind::center, {}, {}, false}); }
void WindowController::setTitle(const QString& title) { apply({Kind::setTitle, {}, title, false}); }
void WindowController::setTitleBarHidden(bool hidden) { apply({Kind::setTitleBarHidden, {}, {}, hidden}); }
void WindowController::setFrameless(bool frameless) { apply({Kind::setFrameless, {}, {}, frameless}); }
void WindowController::setAlwaysOnTop(bool onTop) { apply({Kind::setAlwaysOnTop, {}, {}, onTop}); }
void WindowController::show() { apply({Kind::show, {}, {}, false}); }
void WindowController::focus() { apply({Kind::focus, {}, {}, false}); }
void WindowController::close() { apply({Kind::close, {}, {}, false}); }
void WindowController::minimize() { apply({Kind::minimize, {}, {}, false}); }
void WindowController::startDragging() { apply({Kind::startDragging, {}, {}, false}); }

}  // namespace multi_window
