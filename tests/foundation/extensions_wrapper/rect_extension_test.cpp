/*
 * Checks RectExtension's rectangle helpers against exact edge values.
 */
#include "foundation/extensions_wrapper/rect_extension.h"

#include <gtest/gtest.h>

using extensions_wrapper::RectExtension;

namespace {
void expectRect(const QRectF& r, double left, double top, double right, double bottom) {
  EXPECT_DOUBLE_EQ(r.left(), left);
  EXPECT_DOUBLE_EQ(r.top(), top);
  EXPECT_DOUBLE_EQ(r.right(), right);
  EXPECT_DOUBLE_EQ(r.bottom(), bottom);
}
}  // namespace

TEST(RectExtension, ScaleKeepsTheAlignmentPointInPlace) {
  const QRectF square(0, 0, 100, 100);
  expectRect(RectExtension::scale(square, 0.5), 25, 25, 75, 75);
  expectRect(RectExtension::scale(square, 0.5, QPointF(-1, -1)), 0, 0, 50, 50);
  expectRect(RectExtension::scale(square, 0.5, QPointF(1, 1)), 50, 50, 100, 100);
  // Alignment (-1,1) keeps the left edge and the bottom edge: 10..50 by 20..40, doubled, becomes
  // 10..90 across and 0..40 down.
  expectRect(RectExtension::scale(QRectF(10, 20, 40, 20), 2, QPointF(-1, 1)), 10, 0, 90, 40);
}

TEST(RectExtension, CloneAndAddDelta) {
  const QRectF rect(10, 20, 40, 30);
  EXPECT_EQ(RectExtension::clone(rect), rect);
  expectRect(RectExtension::addDelta(rect, 10, 10), 5, 15, 55, 55);
  expectRect(RectExtension::addDelta(rect, -20, -20), 20, 30, 40, 40);
  // The first delta moves left and top out by half of it, the second moves right and bottom out by
  // half of it: (4,8) gives 10-2, 20-2, 50+4, 50+4.
  expectRect(RectExtension::addDelta(rect, 4, 8), 8, 18, 54, 54);
}
