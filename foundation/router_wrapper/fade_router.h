#pragma once

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPointer>

#include "foundation/router_wrapper/page_route.h"

namespace router_wrapper {

// A page route whose page fades in from 0.1 to full opacity along a fast-out-slow-in curve, and
// fades back out the same way when it is popped.
class FadeRouter : public PageRoute {
  Q_OBJECT
 public:
  // Takes ownership of `page`.
  FadeRouter(QWidget* page, int milliseconds, RouteSettings settings);

  double opacity() const { return opacity_; }
  // The opacity at animation value t.
  static double opacityAt(double t);

 protected:
  void applyTransition(double t) override;

 private:
  QPointer<QGraphicsOpacityEffect> effect_;
  double opacity_ = 0.0;
};

}  // namespace router_wrapper
