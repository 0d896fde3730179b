#pragma once

#include <QRectF>
#include <QSizeF>

namespace widgets {

// How a picture is fitted into its box.
enum class ImageFit {
  fill,       // stretched to the box
  contain,    // as large as fits whole, centred
  cover,      // as small as covers the box, centred, the overflow cropped
  fitWidth,   // the box's width, centred vertically, cropped or not
  fitHeight,  // the box's height, centred horizontally
  none,       // natural size, centred, cropped
  scaleDown,  // natural size, or contain when that is smaller
};

// Which part of a picture of `image` size is drawn where in `box`.
struct FittedRects {
  QRectF source;
  QRectF target;
};

FittedRects fitRects(ImageFit fit, const QSizeF& image, const QRectF& box);

}  // namespace widgets
