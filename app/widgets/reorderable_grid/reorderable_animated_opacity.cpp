#include "app/widgets/reorderable_grid/reorderable_animated_opacity.h"

namespace widgets {

ReorderableAnimatedOpacity::ReorderableAnimatedOpacity(QWidget* child, ReorderableEntity entity,
                                                       FadeFinishedCallback onOpacityFinished, QWidget* parent)
    : ReorderableLayer(parent), entity_(std::move(entity)), onOpacityFinished_(std::move(onOpacityFinished)) {
  setInner(child);
  effect_ = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(effect_);
  _animationController.setDuration(kFadeMs);
  _animationController.setStartValue(0.0);
  _animationController.setEndValue(1.0);
  _animationController.setEasingCurve(QEasingCurve::Linear);
  connect(&_animationController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { applyOpacity(value.toDouble()); });
  connect(&_animationController, &QVariantAnimation::finished, this, [this] {
    isFading_ = false;
    applyOpacity(1);
    if (onOpacityFinished_) onOpacityFinished_(entity_.key());
  });
  applyOpacity(1);
  _updateOpacity();
}

void ReorderableAnimatedOpacity::setEntity(const ReorderableEntity& entity) {
  if (entity == entity_) return;
  entity_ = entity;
  _updateOpacity();
}

void ReorderableAnimatedOpacity::_updateOpacity() {
  if (isFading_ || !entity_.isNew) return;
  _animationController.stop();
  isFading_ = true;
  applyOpacity(0);
  _animationController.start();
}

void ReorderableAnimatedOpacity::applyOpacity(double opacity) {
  opacity_ = opacity;
  effect_->setOpacity(opacity);
  // An effect at full opacity would still render through an offscreen pixmap for nothing.
  effect_->setEnabled(opacity < 1);
}

}  // namespace widgets
