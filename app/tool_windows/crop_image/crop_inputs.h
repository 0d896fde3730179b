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
};

// The part of the source picture the frame covers, in the source's pixels; empty when the frame
// misses the image. `sourcePx` is the size of the picture the editor shows stretched over imgRect.
QRectF sourceCropRect(const CropGeometry& geometry, QSizeF sourcePx);

// The rectangle in document pixels that the picture shows: the cut the selection script wrote as
// "pos_lt_final" and "pos_rb_final"; none when those are not two numbers each or enclose nothing.
std::optional<QRectF> cutInDocument(const PSConfig& config);

// The frame mapped into the document through the picture: each edge goes as far from the cut's edge,
// in document pixels, as the frame's edge lies from the picture's in the editor, times the cut's
// pixels per UI unit on that axis. None when the picture has no size.
std::optional<QRectF> frameInDocument(const CropGeometry& geometry, const QRectF& cut);

// Writes where the Photoshop script places the result: "size_expend" and "extra_data"
// {"offset", "scale", "anchor"}. Without a cut to map through, the picture's own pixels stand in.
void writePlacement(PSConfig& config, const CropGeometry& geometry);

// Whether a list holds exactly the two numbers of a width and a height.
bool isSizePair(const std::vector<double>& values);

// Whether the launch arguments carry a selection configuration the editor can lay out: "psConfig"
// with a positive two-number "size" and a two-number "size_ai".
bool hasUsableLaunchConfig(const Json& arguments);

}  // namespace crop_image
