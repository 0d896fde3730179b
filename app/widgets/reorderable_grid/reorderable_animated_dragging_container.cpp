#include "app/widgets/reorderable_grid/reorderable_animated_dragging_container.h"
#include "foundation/base/easing.h"

namespace widgets {

namespace {

QEasingCurve gridEaseInOut() { return base::easeInOutCurve(); }

}  // namespace

ReorderableAnimatedDraggingContainer::ReorderableAnimatedDraggingContainer(QWidget* child, ReorderableEntity entity,
                                                                           bool isDragging, QWidget* parent)
    : ReorderableLayer(parent), entity_(std::move(entity)), isDragging_(isDragging) {
  setInner(child);
  animation_.setDuration(kShiftMs);
  animation_.setEasingCurve(gridEaseInOut());
  connect(&animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setTranslation(value.toPointF()); });
  target_ = isDragging_ ? _translationValuesWhileDragging() : QPointF(0, 0);
  setTranslation(target_);
}

QPointF ReorderableAnimatedDraggingContainer::_translationValuesWhileDragging() const {
  return entity_.updatedOffset - entity_.originalOffset;
}

void ReorderableAnimatedDraggingContainer::setState(const ReorderableEntity& entity, bool isDragging) {
  entity_ = entity;
  isDragging_ = isDragging;
  applyTarget();
}

void ReorderableAnimatedDraggingContainer::applyTarget() {
  if (!isDragging_) {
    // Once the drag is over the grid lays the children out in their new slots, so any leftover
    // shift has to vanish in the same frame.
    animation_.stop();
    target_ = QPointF(0, 0);
    setTranslation(target_);
    return;
  }
  const QPointF target = _translationValuesWhileDragging();
  if (target == target_) return;
  target_ = target;
  animation_.stop();
  animation_.setStartValue(translation_);
  animation_.setEndValue(target_);
  animation_.start();
}

void ReorderableAnimatedDraggingContainer::setTranslation(QPointF translation) {
  if (translation == translation_) return;
  translation_ = translation;
  emit translationChanged();
}

}  // namespace widgets
