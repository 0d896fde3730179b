#pragma once

#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "app/entity/ps/ps_config.h"
#include "foundation/base/json.h"

namespace crop_image {

// What a generation reads of the editor's geometry, at one moment. Rectangles are in the editor
// model's units (the frame and image as laid out, before the margin shift).
struct CropGeometry {
  QRectF imgRect;
  QRectF oriImgRect;
  QRectF cropRect;
  QSizeF initUISize;
  double margin = 0;
  // The frame's size in output pixels.
  QSizeF outSize;
  // Output pixels per model unit at the current zoom.
  double pxPerUI = 1;
};

// The part of the source picture the frame covers, in the source's pixels; empty when the frame
// misses the image. `sourceWidthPx` is the selection's width in pixels.
QRectF sourceCropRect(const CropGeometry& geometry, double sourceWidthPx);

// The placement record the Photoshop script reads: {"offset", "scale", "anchor"}.
Json extraData(const CropGeometry& geometry);

// Whether a list holds exactly the two numbers of a width and a height.
bool isSizePair(const std::vector<double>& values);

// Whether the launch arguments carry a selection configuration the editor can lay out: "psConfig"
// with a positive two-number "size" and a two-number "size_ai".
bool hasUsableLaunchConfig(const Json& arguments);

}  // namespace crop_image
