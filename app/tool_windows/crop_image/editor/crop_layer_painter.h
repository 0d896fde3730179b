#pragma once

#include <QBrush>
#include <QPainter>
#include <QPen>

#include "app/tool_windows/crop_image/editor/edit_data.h"

namespace crop_image {

// Paints one of the editor's two decoration layers straight from the model: the background layer
// (the frame's area as a checkerboard, under the picture) or the frame layer (outlines, corner dots
// and handles, over it). It keeps no geometry of its own.
class PSImageCropLayerPainter {
 public:
  PSImageCropLayerPainter(const EditData& data, bool isBgLayer);

  bool isBgLayer() const { return isBgLayer_; }
  void paint(QPainter& painter) const;

 private:
  void paintBackground(QPainter& painter, const QRectF& frame) const;
  void paintFrame(QPainter& painter, const QRectF& frame) const;

  const EditData& data_;
  bool isBgLayer_;
  QPen frameOutline_;
  QBrush handleBars_;
  QPen imageOutline_;
  QBrush cornerDots_;
  QBrush checkerBase_;
  QBrush checkerCells_;
};

// The frame in editor coordinates.
QRectF frameInEditor(const EditData& data);

}  // namespace crop_image
