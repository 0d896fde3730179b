#include "foundation/extensions_wrapper/rect_extension.h"

namespace extensions_wrapper {

QRectF RectExtension::scale(const QRectF& rect, double factor, QPointF alignment) {
  const double w = rect.width();
  const double h = rect.height();
  const double left = rect.left() + (w - w * factor) * (alignment.x() / 2 + 0.5);
  const double top = rect.top() + (h - h * factor) * (alignment.y() / 2 + 0.5);
  return QRectF(QPointF(left, top), QPointF(left + w * factor, top + h * factor));
}

QRectF RectExtension::clone(const QRectF& rect) { return QRectF(rect.left(), rect.top(), rect.width(), rect.height()); }

QRectF RectExtension::addDelta(const QRectF& rect, double first, double second) {
  return QRectF(QPointF(rect.left() - first / 2, rect.top() - first / 2),
                QPointF(rect.right() + second / 2, rect.bottom() + second / 2));
}

}  // namespace extensions_wrapper
