/*
 * Wraps a page in a margin-free frame and drives its transition with a 0-to-1 animation, each step
 * of which reaches applyTransition. The navigator calls enter to run forward or jump straight to
 * 1, and leave to run back from wherever the animation stands. The shared pop completer settles
 * with null when the page or the route is destroyed; since only the first completion counts, an
 * earlier pop result wins.
 */
#include "foundation/router_wrapper/page_route.h"

#include <QVBoxLayout>

namespace router_wrapper {

PageRoute::PageRoute(RouteSettings settings, QWidget* page, int transitionMs)
    : settings_(std::move(settings)),
      transitionMs_(transitionMs > 0 ? transitionMs : 0),
      animation_(new QVariantAnimation(this)),
      popped_(std::make_shared<PopCompleter>()) {
  if (!page) page = new QWidget;
  view_ = new QWidget;
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(page);
  page_ = page;
  view_->hide();

  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  // A 1 ms floor keeps the duration positive even for an instant route, which enter then jumps to
  // the end of instead of running.
  animation_->setDuration(transitionMs_ > 0 ? transitionMs_ : 1);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& t) { applyTransition(t.toDouble()); });
  // A page deleted from outside settles the waiting push with null and tells the navigator the
  // route has lost its page.
  connect(page_, &QObject::destroyed, this, [this] {
    popped_->complete(nullptr);
    emit pageDestroyed();
  });
}

PageRoute::~PageRoute() {
  // Nothing may call back into the navigator or into this half-destroyed route from here on.
  QObject::disconnect(animation_, nullptr, nullptr, nullptr);
  animation_->stop();
  if (page_) QObject::disconnect(page_, nullptr, this, nullptr);
  // The layout made the frame the page's parent, so this deletes the page too; QPointer yields
  // null if the frame is already gone, making the delete a no-op.
  delete view_.data();
  popped_->complete(nullptr);
}

double PageRoute::progress() const { return animation_->currentValue().toDouble(); }

// Settled means fully in and at rest: stopped at progress 1.
bool PageRoute::isSettled() const { return animation_->state() == QAbstractAnimation::Stopped && progress() >= 1.0; }

bool PageRoute::isAnimating() const { return animation_->state() != QAbstractAnimation::Stopped; }

void PageRoute::applyTransition(double) {}

void PageRoute::enter(bool animated) {
  animation_->setDirection(QAbstractAnimation::Forward);
  if (animated && transitionMs_ > 0) {
    animation_->start();
  } else {
    // Jumps to the end so progress() reads 1 and isSettled holds without anything running.
    animation_->setCurrentTime(animation_->duration());
  }
  applyTransition(progress());
}

void PageRoute::leave() {
  // Nothing to run back: an instant route, or one still at 0, just stops where it is.
  if (transitionMs_ <= 0 || animation_->currentTime() == 0) {
    animation_->stop();
    return;
  }
  animation_->setDirection(QAbstractAnimation::Backward);
  // A paused animation resumes backward from its current value and a stopped one starts backward
  // from the end; a running one just turns around.
  if (animation_->state() == QAbstractAnimation::Paused) {
    animation_->resume();
  } else if (animation_->state() == QAbstractAnimation::Stopped) {
    animation_->start();
  }
}

}  // namespace router_wrapper
