#include "app/widgets/reorderable_grid/reorderable_animated_container.h"

#include <QEvent>

namespace widgets {

ReorderableAnimatedContainer::ReorderableAnimatedContainer(
    ReorderableDraggable* child, const ReorderableEntity& entity, bool isDragging,
    ReorderableAnimatedUpdatedContainer::MovingFinishedCallback onMovingFinished,
    ReorderableAnimatedOpacity::FadeFinishedCallback onOpacityFinished, QWidget* parent)
    : QWidget(parent), draggable_(child) {
  // The slot itself shows nothing; presses must reach the layers shown over it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  updated_ = new ReorderableAnimatedUpdatedContainer(child, entity, isDragging, std::move(onMovingFinished));
  dragging_ = new ReorderableAnimatedDraggingContainer(updated_, entity, isDragging);
  opacity_ = new ReorderableAnimatedOpacity(dragging_, entity, std::move(onOpacityFinished));
  opacity_->hide();
  connect(updated_, &ReorderableLayer::translationChanged, this, &ReorderableAnimatedContainer::placeLayers);
  connect(dragging_, &ReorderableLayer::translationChanged, this, &ReorderableAnimatedContainer::placeLayers);
  placeLayers();
}

ReorderableAnimatedContainer::~ReorderableAnimatedContainer() {
  // The layers live in the slot's parent, which does not die with the slot.
  delete opacity_;
}

void ReorderableAnimatedContainer::setState(const ReorderableEntity& entity, bool isDragging) {
  opacity_->setEntity(entity);
  dragging_->setState(entity, isDragging);
  updated_->setState(entity, isDragging);
  placeLayers();
}

QRect ReorderableAnimatedContainer::shownGeometry() const {
  const QPointF shift = dragging_->translation() + updated_->translation();
  return geometry().translated(shift.toPoint());
}

bool ReorderableAnimatedContainer::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      placeLayers();
      break;
    default:
      break;
  }
  return handled;
}

void ReorderableAnimatedContainer::placeLayers() {
  if (opacity_ == nullptr) return;
  QWidget* host = parentWidget();
  if (opacity_->parentWidget() != host) opacity_->setParent(host);
  opacity_->setGeometry(shownGeometry());
  const bool shouldShow = host != nullptr && !isHidden();
  if (shouldShow == opacity_->isHidden()) opacity_->setVisible(shouldShow);
  if (shouldShow) opacity_->raise();
}

}  // namespace widgets
