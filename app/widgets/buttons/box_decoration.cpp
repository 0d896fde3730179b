/*
 * Paints a BoxDecoration in three passes on an antialiased painter whose state is saved and
 * restored: the shadow as a larger rounded box, then the fill, then the edge stroked inside the
 * box. Each pass runs only when it would show something. paintsNothing applies the same three
 * tests, so callers can skip painting entirely.
 */
#include "app/widgets/buttons/box_decoration.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace widgets {
namespace {

QPainterPath roundedBox(const QRectF& box, double radius) {
  // A radius beyond half the short side would make Qt draw an odd shape; clamp to a pill.
  const double r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(box, r, r);
  return path;
}

QBrush fillBrush(const BoxDecoration& decoration, const QRectF& box) {
  if (decoration.colors.empty()) return Qt::NoBrush;
  if (decoration.fill == BoxDecoration::Fill::solid || decoration.colors.size() == 1) {
    // A single colour is painted solid even when a gradient was asked for.
    return decoration.colors.front();
  }
  const bool horizontal = decoration.fill == BoxDecoration::Fill::gradientLeftToRight;
  QLinearGradient gradient(box.topLeft(), horizontal ? box.topRight() : box.bottomLeft());
  // At least two colours reach this point, so last is at least 1. Three colours give stops at 0,
  // 0.5 and 1.
  const auto last = static_cast<double>(decoration.colors.size() - 1);
  for (size_t i = 0; i < decoration.colors.size(); ++i) gradient.setColorAt(i / last, decoration.colors[i]);
  return gradient;
}

}  // namespace

bool BoxDecoration::paintsNothing() const {
  const bool visibleEdge = edgeColor && edgeColor->alpha() > 0;
  const bool visibleShadow = shadowColor && shadowColor->alpha() > 0 && shadowSpread > 0;
  return (fill == Fill::none || colors.empty()) && !visibleEdge && !visibleShadow;
}

void BoxDecoration::paint(QPainter& painter, const QRectF& box) const {
  if (box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (shadowColor && shadowColor->alpha() > 0 && shadowSpread > 0) {
    const QRectF spread = box.adjusted(-shadowSpread, -shadowSpread, shadowSpread, shadowSpread);
    painter.setBrush(*shadowColor);
    // The radius grows by the spread so the shadow's curve stays parallel to the box's.
    painter.drawPath(roundedBox(spread, radius + shadowSpread));
  }
  if (fill != Fill::none && !colors.empty()) {
    painter.setBrush(fillBrush(*this, box));
    painter.drawPath(roundedBox(box, radius));
  }
  if (edgeColor && edgeColor->alpha() > 0) {
    // The edge lies inside the box, as the fill's own border.
    QPen pen(*edgeColor);
    pen.setCosmetic(edgeWidth <= 0);
    pen.setWidthF(edgeWidth <= 0 ? 1.0 : edgeWidth);
    // The stroke is centred on the path, so an inset of half the width puts its outer side on the
    // box. A width of 2 gives an inset of 1, and a hairline gives 0.5 with a one-pixel cosmetic
    // pen.
    const double half = edgeWidth <= 0 ? 0.5 : edgeWidth / 2;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedBox(box.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
  }
  painter.restore();
}

}  // namespace widgets
