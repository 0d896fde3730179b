/*
 * An event filter on a tap control that tells a tap from a drag by distance. Once a drag starts,
 * it moves the window either by the system or by hand, and it hides the drag's moves and its
 * release from the control.
 */
#include "app/widgets/title_bar/pan_to_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace widgets {

// The target is also the parent, so the filter goes away with the control.
PanToDrag::PanToDrag(QWidget* target, std::function<bool()> startDrag)
    : QObject(target), target_(target), startDrag_(std::move(startDrag)) {
  target_->installEventFilter(this);
}

bool PanToDrag::startSystemMove(QWidget* widget) {
  QWindow* handle = widget->window()->windowHandle();
  return handle && handle->startSystemMove();
}

bool PanToDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressed_ = true;
      dragging_ = false;
      movingByHand_ = false;
      pressAt_ = mouse->globalPosition().toPoint();
      // The offset from the window frame's corner lets a hand move keep the pointer on the same
      // spot of the window.
      windowOffset_ = pressAt_ - target_->window()->frameGeometry().topLeft();
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      const QPoint at = mouse->globalPosition().toPoint();
      if (!dragging_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        // For example, a move of (6, 5) has a Manhattan length of 11, which starts a drag when the
        // drag distance is 10 or less. A startDrag that returns true leaves the moving to the
        // system.
        movingByHand_ = !(startDrag_ && startDrag_());
      }
      if (movingByHand_) target_->window()->move(at - windowOffset_);
      return dragging_;
    }
    case QEvent::MouseButtonRelease: {
      const bool wasDrag = dragging_;
      pressed_ = false;
      dragging_ = false;
      movingByHand_ = false;
      if (!wasDrag) return false;
      // The control still has to let go of its pressed look; a release outside it is no tap.
      QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                          static_cast<QMouseEvent*>(event)->globalPosition(), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      // The synthetic release bypasses this filter.
      target_->removeEventFilter(this);
      QApplication::sendEvent(target_, &outside);
      target_->installEventFilter(this);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace widgets
