/*
 * Paints either the checkerboard under the picture or the frame decorations over it, reading the
 * model at every paint. frameInEditor turns the model frame into editor coordinates by adding the
 * model's margin on both axes. Both painting paths throw until the model has a cropRect.
 */
#include "app/tool_windows/crop_image/editor/crop_layer_painter.h"

#include <algorithm>
#include <array>

#include <QPainterPath>
#include <QPixmap>

#include "app/tool_windows/crop_image/editor/crop_editor_look.h"

namespace crop_image {

namespace {

// The twelve frame handles in drawing order: the four side bars, then each corner's horizontal (1)
// and vertical (2) bar. getGestureRect gives each bar its rectangle.
constexpr std::array<AnchorType, 12> kPaintedHandles = {
    AnchorType::left,        AnchorType::top,         AnchorType::right,        AnchorType::bottom,
    AnchorType::leftTop1,    AnchorType::leftTop2,    AnchorType::rightTop1,    AnchorType::rightTop2,
    AnchorType::leftBottom1, AnchorType::leftBottom2, AnchorType::rightBottom1, AnchorType::rightBottom2};

}  // namespace

QRectF frameInEditor(const EditData& data) {
  // Example: with margin 33.5, a frame at (0,0,733,533) comes out at (33.5,33.5,733,533).
  if (!data.cropRect) throw LateInitializationError("cropRect");
  const double m = data.margin();
  return data.cropRect->translated(m, m);
}

// Outline widths scale with the design unit. The model is held by reference, so it must outlive
// the painter.
PSImageCropLayerPainter::PSImageCropLayerPainter(const EditData& data, bool isBgLayer)
    : data_(data),
      isBgLayer_(isBgLayer),
      frameOutline_(QColor::fromRgba(look::frameOutline), look::frameOutlineWidth * data.designUnit()),
      handleBars_(QColor::fromRgba(look::handleFill)),
      imageOutline_(QColor::fromRgba(look::imageOutline), look::imageOutlineWidth * data.designUnit()),
      cornerDots_(QColor::fromRgba(look::cornerDot)),
      checkerBase_(QColor::fromRgba(look::checkerBase)),
      checkerCells_(QColor::fromRgba(look::checkerCell)) {}

void PSImageCropLayerPainter::paint(QPainter& painter) const {
  const QRectF frame = frameInEditor(data_);
  // The save and restore keep the hints, pens and brushes set below from leaking into later
  // painting.
  painter.save();
  if (isBgLayer_) {
    paintBackground(painter, frame);
  } else {
    paintFrame(painter, frame);
  }
  painter.restore();
}

void PSImageCropLayerPainter::paintBackground(QPainter& painter, const QRectF& frame) const {
  painter.fillRect(frame, checkerBase_);
  // One tile of two by two cells, anchored at the frame's top-left corner and cut at its edges,
  // draws the same checkerboard as cell-by-cell filling in one call.
  const double cell = look::checkerCellSize * data_.designUnit();
  if (!(cell > 0)) return;
  // The tile is built in device pixels and is at least 2 wide, so each cell is at least one pixel.
  // Example: a cell of 8 at ratio 1.5 gives a 24-pixel tile.
  const int tileSide = std::max(2, qRound(2 * cell * painter.device()->devicePixelRatioF()));
  QPixmap tile(tileSide, tileSide);
  tile.fill(Qt::transparent);
  {
    QPainter tilePainter(&tile);
    const double half = tileSide / 2.0;
    tilePainter.fillRect(QRectF(half, 0, half, half), checkerCells_);
    tilePainter.fillRect(QRectF(0, half, half, half), checkerCells_);
  }
  QBrush pattern(tile);
  QTransform transform;
  transform.translate(frame.left(), frame.top());
  // The scale maps the tile back to two logical cells (16/24 in the example). The translation ties
  // the pattern to the frame's corner, so it moves with the frame.
  transform.scale(2 * cell / tileSide, 2 * cell / tileSide);
  pattern.setTransform(transform);
  painter.fillRect(frame, pattern);
}

void PSImageCropLayerPainter::paintFrame(QPainter& painter, const QRectF& frame) const {
  // Handles are drawn last so their bars cover the outlines they sit on.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(frameOutline_);
  painter.drawRect(frame);

  const double m = data_.margin();
  const QRectF image = data_.imgRect.get().translated(m, m);
  painter.setPen(imageOutline_);
  painter.drawRect(image);

  painter.setPen(Qt::NoPen);
  painter.setBrush(cornerDots_);
  const double r = data_.dotRadius;
  for (const QPointF& corner : {image.topLeft(), image.topRight(), image.bottomLeft(), image.bottomRight()}) {
    painter.drawEllipse(corner, r, r);
  }

  painter.setBrush(handleBars_);
  for (AnchorType anchor : kPaintedHandles) {
    // A corner radius larger than the bar shrinks to half its thickness, so every bar is a pill.
    const QRectF bar = data_.getGestureRect(anchor);
    // Example: a 7 by 30 bar with a 10-unit radius gets radius 3.5.
    const double radius = std::min(look::handleRadius * data_.designUnit(), std::min(bar.width(), bar.height()) / 2);
    painter.drawRoundedRect(bar, radius, radius);
  }
}

}  // namespace crop_image
