#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QRectF>

class QPainter;

namespace widgets {

// How a rounded box is painted: its fill, a hard shadow reaching past the edge, and its edge.
// Kept apart from the views so the rules that choose it can be checked without painting.
struct BoxDecoration {
  enum class Fill { none, solid, gradientLeftToRight, gradientTopToBottom };

  Fill fill = Fill::none;
  // One colour for a solid fill, the stops (evenly spread) of a gradient.
  std::vector<QColor> colors;
  // A shadow without blur, `shadowSpread` larger than the box on every side.
  std::optional<QColor> shadowColor;
  double shadowSpread = 0;
  // None: no edge. A width of 0 is a hairline (one device pixel).
  std::optional<QColor> edgeColor;
  double edgeWidth = 0;
  double radius = 0;

  bool paintsNothing() const;
  // How far the edge keeps content in from the box's sides; a transparent edge still takes room.
  double edgeInset() const { return edgeColor ? edgeWidth : 0; }
  void paint(QPainter& painter, const QRectF& box) const;

  bool operator==(const BoxDecoration&) const = default;
};

}  // namespace widgets
