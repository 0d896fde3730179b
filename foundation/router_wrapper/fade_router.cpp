#include "foundation/router_wrapper/fade_router.h"

#include <algorithm>
#include "foundation/base/easing.h"

namespace router_wrapper {
namespace {
constexpr double kStartOpacity = 0.1;
constexpr double kFadeSpan = 0.9;

const QEasingCurve& fastOutSlowIn() {
  static const QEasingCurve curve = base::fastOutSlowInCurve();
  return curve;
}
}  // namespace

FadeRouter::FadeRouter(QWidget* page, int milliseconds, RouteSettings settings)
    : PageRoute(std::move(settings), page, milliseconds) {
  // The effect sits on the route's frame, not the page, so a page keeps any effect of its own.
  effect_ = new QGraphicsOpacityEffect;
  view()->setGraphicsEffect(effect_);
  applyTransition(progress());
}

double FadeRouter::opacityAt(double t) {
  // The spline only approximates its end points; the ends must be exact.
  const double eased = t <= 0.0 ? 0.0 : t >= 1.0 ? 1.0 : fastOutSlowIn().valueForProgress(t);
  return kStartOpacity + kFadeSpan * eased;
}

void FadeRouter::applyTransition(double t) {
  opacity_ = opacityAt(t);
  if (!effect_) return;
  effect_->setOpacity(opacity_);
  // A fully shown page is painted directly rather than through an off-screen pass.
  effect_->setEnabled(opacity_ < 1.0);
}

}  // namespace router_wrapper
