#pragma once

#include <QPointF>
#include <QRectF>

namespace extensions_wrapper {

// Rectangle arithmetic of the crop and canvas-extension editor. Results are built from their
// corners, so a negative width or height is kept rather than normalised.
class RectExtension {
 public:
  // Scales width and height by `factor` while the alignment point, from (-1, -1) at the top left to
  // (1, 1) at the bottom right, stays where it was.
  static QRectF scale(const QRectF& rect, double factor, QPointF alignment = QPointF(0, 0));
  static QRectF clone(const QRectF& rect);
  // Moves left and top out by first / 2 and right and bottom out by second / 2.
  static QRectF addDelta(const QRectF& rect, double first, double second);
};

}  // namespace extensions_wrapper
