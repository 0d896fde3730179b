#pragma once

#include <QEasingCurve>

namespace base {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the two control points, as design
// tools write them; Qt's named curves differ from these.
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2);

// The common named timings.
inline QEasingCurve easeCurve() { return cubicBezier(0.25, 0.1, 0.25, 1.0); }
inline QEasingCurve easeInOutCurve() { return cubicBezier(0.42, 0.0, 0.58, 1.0); }
inline QEasingCurve fastOutSlowInCurve() { return cubicBezier(0.4, 0.0, 0.2, 1.0); }

}  // namespace base
