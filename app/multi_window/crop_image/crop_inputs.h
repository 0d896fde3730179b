#pragma once

#include <optional>
#include <vector>

#include <QRect>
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

// The width the AI request is made at for an output whose longer side is `longest` pixels.
int targetResolution(double longest);

// The part of the source picture the frame covers, in the source's pixels; empty when the frame
// misses the image. `sourceWidthPx` is the selection's width in pixels.
QRectF sourceCropRect(const CropGeometry& geometry, double sourceWidthPx);

// The placement record the Photoshop script reads: {"offset", "scale", "anchor"}.
Json extraData(const CropGeometry& geometry);

// The frame cut out of a capture rendered at `ratio`: the corner truncated, each side rounded up
// only when it passes a whole pixel by 0.001 or more (so float noise does not add a pixel).
QRect captureCut(const QRectF& cropRect, double margin, double ratio);

// Whether a list holds exactly the two numbers of a width and a height.
bool isSizePair(const std::vector<double>& values);

// Whether the launch arguments carry a selection configuration the editor can lay out: "psConfig"
// with a positive two-number "size" and a two-number "size_ai".
bool hasUsableLaunchConfig(const Json& arguments);

}  // namespace crop_image
