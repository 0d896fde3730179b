#include "app/widgets/dropdown/animated_section.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include "app/widgets/dropdown/dropdown_theme.h"
#include "foundation/base/easing.h"

namespace widgets {

namespace {

// Fast start, long gentle landing: the curve our panels unroll with.
QEasingCurve dropdownLinearToEaseOut() { return base::cubicBezier(0.35, 0.91, 0.33, 0.97); }

}  // namespace

AnimatedSection::AnimatedSection(QWidget* content, Qt::Alignment alignment, std::function<void()> onClosed,
                                 QWidget* parent)
    : QWidget(parent), content_(content), alignment_(alignment), onClosed_(std::move(onClosed)) {
  content_->setParent(this);
  opacity_ = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(opacity_);
  prepareAnimations();
  apply(0);
  runExpand();
}

void AnimatedSection::prepareAnimations() {
  animController_ = new QVariantAnimation(this);
  animController_->setDuration(dropdown_theme::metrics::animationMs);
  animController_->setStartValue(0.0);
  animController_->setEndValue(1.0);
  animController_->setEasingCurve(dropdownLinearToEaseOut());
  connect(animController_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
  connect(animController_, &QAbstractAnimation::finished, this, [this] {
    apply(isOpen_ ? 1.0 : 0.0);
    if (isOpen_ || !onClosed_) return;
    // The callback usually removes this section's owner; nothing of this object is used after it.
    const std::function<void()> closed = onClosed_;
    closed();
  });
}

void AnimatedSection::runExpand() {
  animController_->setDirection(isOpen_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  if (animController_->state() != QAbstractAnimation::Running) animController_->start();
}

void AnimatedSection::setOpen(bool open) {
  if (open == isOpen_) return;
  isOpen_ = open;
  runExpand();
}

void AnimatedSection::setFullGeometry(const QRect& full) {
  full_ = full;
  apply(value_);
}

void AnimatedSection::apply(double value) {
  value_ = qBound(0.0, value, 1.0);
  if (!content_) return;
  content_->resize(full_.size());
  const int height = qRound(full_.height() * value_);
  const bool holdsBottom = alignment_.testFlag(Qt::AlignBottom);
  // Grows from the edge opposite the one the content is held against.
  const int top = holdsBottom ? full_.top() : full_.bottom() + 1 - height;
  setGeometry(full_.left(), top, full_.width(), height);
  content_->move(0, holdsBottom ? height - full_.height() : 0);
  opacity_->setOpacity(value_);
}

}  // namespace widgets
