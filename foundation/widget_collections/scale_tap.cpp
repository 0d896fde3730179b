#include "foundation/widget_collections/scale_tap.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "foundation/base/easing.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "foundation/widget_collections/click_feedback.h"
#include "foundation/widget_collections/press_effect.h"

namespace widget_collections {
namespace {
// The usual "ease" timing: a quick start that settles gently.
QEasingCurve easeCurve() { return base::easeCurve(); }

// Overshoots slightly and settles, so a press feels springy.
QEasingCurve springCurve() {
  QEasingCurve curve(QEasingCurve::OutBack);
  curve.setOvershoot(1.2);
  return curve;
}
}  // namespace

ScaleTap::ScaleTap(std::function<void()> onTap, QWidget* child, qreal pressedScale, qreal pressedOpacity,
                   QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      child_(child ? child : new QWidget()),
      pressedScale_(pressedScale),
      pressedOpacity_(pressedOpacity),
      scaleAnimation_(new QVariantAnimation(this)),
      opacityAnimation_(new QVariantAnimation(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  if (!qFuzzyCompare(pressedScale_, 1.0) || !qFuzzyCompare(pressedOpacity_, 1.0)) {
    effect_ = new PressEffect(this);
    setGraphicsEffect(effect_);
  }
  scaleAnimation_->setDuration(kAnimationMs);
  scaleAnimation_->setEasingCurve(springCurve());
  opacityAnimation_->setDuration(kAnimationMs);
  opacityAnimation_->setEasingCurve(easeCurve());
  connect(scaleAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { apply(value.toReal(), opacity_); });
  connect(opacityAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { apply(scale_, value.toReal()); });
  auto finished = [this] {
    if (scaleAnimation_->state() != QAbstractAnimation::Running &&
        opacityAnimation_->state() != QAbstractAnimation::Running) {
      emit pressAnimationFinished();
    }
  };
  connect(scaleAnimation_, &QVariantAnimation::finished, this, finished);
  connect(opacityAnimation_, &QVariantAnimation::finished, this, finished);
}

void ScaleTap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  animateTo(pressedScale_, pressedOpacity_);
}

void ScaleTap::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  animateTo(1.0, 1.0);
  // Letting go outside the control cancels the tap.
  if (!rect().contains(event->position().toPoint())) return;
  ClickFeedback::play();
  // The callback may close whatever holds this control, so nothing here runs after it, and it runs
  // from a copy: the control and its own callback may be gone before the call returns.
  const std::function<void()> onTap = onTap_;
  base_button_tap::ValidHit(onTap);
}

void ScaleTap::hideEvent(QHideEvent* event) {
  // A control hidden mid-press never gets its release; it must not come back shrunk.
  pressed_ = false;
  scaleAnimation_->stop();
  opacityAnimation_->stop();
  apply(1.0, 1.0);
  QWidget::hideEvent(event);
}

void ScaleTap::animateTo(qreal scale, qreal opacity) {
  scaleAnimation_->stop();
  opacityAnimation_->stop();
  if (!effect_) {
    emit pressAnimationFinished();
    return;
  }
  scaleAnimation_->setStartValue(scale_);
  scaleAnimation_->setEndValue(scale);
  opacityAnimation_->setStartValue(opacity_);
  opacityAnimation_->setEndValue(opacity);
  scaleAnimation_->start();
  opacityAnimation_->start();
}

void ScaleTap::apply(qreal scale, qreal opacity) {
  scale_ = scale;
  opacity_ = opacity;
  if (effect_) {
    effect_->setScale(scale);
    effect_->setOpacity(opacity);
  }
}

CommonTap::CommonTap(std::function<void()> onTap, QWidget* child, QWidget* parent)
    : ScaleTap(std::move(onTap), child, 1.0, 1.0, parent) {}

ImageTap::ImageTap(std::function<void()> onTap, QWidget* child, QWidget* parent)
    : ScaleTap(std::move(onTap), child, 0.95, 0.9, parent) {}

IconTap::IconTap(std::function<void()> onTap, QWidget* child, QWidget* parent)
    : ScaleTap(std::move(onTap), child, 0.85, 0.95, parent) {}

}  // namespace widget_collections
