#include "app/widgets/reorderable_grid/reorderable_animated_updated_container.h"

namespace widgets {

ReorderableAnimatedUpdatedContainer::ReorderableAnimatedUpdatedContainer(QWidget* child, ReorderableEntity entity,
                                                                         bool isDragging,
                                                                         MovingFinishedCallback onMovingFinished,
                                                                         QWidget* parent)
    : ReorderableLayer(parent),
      entity_(std::move(entity)),
      isDragging_(isDragging),
      onMovingFinished_(std::move(onMovingFinished)) {
  setInner(child);
  animationController.setDuration(kSlideMs);
  animationController.setStartValue(0.0);
  animationController.setEndValue(1.0);
  animationController.setEasingCurve(QEasingCurve::Linear);
  connect(&animationController, &QVariantAnimation::valueChanged, this, [this] { emit translationChanged(); });
  connect(&animationController, &QVariantAnimation::finished, this, [this] {
    emit translationChanged();
    if (!isDragging_ && onMovingFinished_) onMovingFinished_(entity_, this);
  });
  if (!entity_.isNew) {
    if (entity_.isBuilding) _handleIsBuilding();
    reorderableAfterFrame(this, [this] { _updateAnimationTranslation(true); });
  }
}

void ReorderableAnimatedUpdatedContainer::setState(const ReorderableEntity& entity, bool isDragging) {
  const bool wasDragging = isDragging_;
  isDragging_ = isDragging;
  if (entity == entity_) {
    if (wasDragging != isDragging_) emit translationChanged();
    return;
  }
  entity_ = entity;
  animationController.stop();
  animationController.setCurrentTime(0);
  if (entity_.isBuilding) _handleIsBuilding();
  _updateAnimationTranslation(false);
  emit translationChanged();
}

void ReorderableAnimatedUpdatedContainer::_handleIsBuilding() {
  // Until the new slot is measured the child would flash at a position it is about to leave.
  setBoxVisible(false);
  reorderableAfterFrame(this, [this] { setBoxVisible(true); });
}

void ReorderableAnimatedUpdatedContainer::setBoxVisible(bool visible) {
  visible_ = visible;
  if (inner() != nullptr) inner()->setVisible(visible);
}

QPointF ReorderableAnimatedUpdatedContainer::_getOffsetDiff(bool isNewlyCreated) const {
  if (isNewlyCreated) {
    if (auto position = reorderableWindowPosition(this)) return entity_.originalOffset - *position;
  }
  return entity_.originalOffset - entity_.updatedOffset;
}

void ReorderableAnimatedUpdatedContainer::_updateAnimationTranslation(bool isNewlyCreated) {
  _getAnimation(_getOffsetDiff(isNewlyCreated));
}

void ReorderableAnimatedUpdatedContainer::_getAnimation(QPointF distance) {
  if (distance.isNull()) {
    // Nothing to slide: the box stays where the grid put it instead of keeping an old tween's start.
    _animationOffset.reset();
    emit translationChanged();
    return;
  }
  if (entity_.hasSwappedOrder) {
    _animationOffset = OffsetTween{QPointF(0, 0), -distance};
  } else {
    _animationOffset = OffsetTween{distance, QPointF(0, 0)};
  }
  animationController.stop();
  animationController.start();
}

QPointF ReorderableAnimatedUpdatedContainer::animationOffset() const {
  if (!_animationOffset) return {0, 0};
  const double t = animationController.currentValue().toDouble();
  return _animationOffset->begin + (_animationOffset->end - _animationOffset->begin) * t;
}

QPointF ReorderableAnimatedUpdatedContainer::translation() const {
  return isDragging_ ? QPointF(0, 0) : animationOffset();
}

}  // namespace widgets
