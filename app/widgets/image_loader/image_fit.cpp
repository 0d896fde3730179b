/*
 * Works out, for each fit mode, the size at which a picture is drawn, centres that on the box and
 * clips it to the box. It then maps the clipped target back into picture coordinates, so the
 * painter draws only the visible part of the picture.
 */
#include "app/widgets/image_loader/image_fit.h"

#include <algorithm>

namespace widgets {

FittedRects fitRects(ImageFit fit, const QSizeF& image, const QRectF& box) {
  // An empty picture or box gives two empty rectangles; this also keeps the divisions by `drawn`
  // below from dividing by zero.
  if (image.isEmpty() || box.isEmpty()) return {};
  QSizeF drawn = image;
  switch (fit) {
    case ImageFit::fill:
      return {QRectF(QPointF(), image), box};
    case ImageFit::contain:
      drawn = image.scaled(box.size(), Qt::KeepAspectRatio);
      break;
    case ImageFit::cover:
      drawn = image.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      break;
    case ImageFit::fitWidth:
      drawn = QSizeF(box.width(), image.height() * box.width() / image.width());
      break;
    case ImageFit::fitHeight:
      drawn = QSizeF(image.width() * box.height() / image.height(), box.height());
      break;
    case ImageFit::none:
      break;
    case ImageFit::scaleDown:
      if (image.width() > box.width() || image.height() > box.height()) {
        drawn = image.scaled(box.size(), Qt::KeepAspectRatio);
      }
      break;
  }
  // Centre the drawn picture on the box and keep only what falls inside it.
  QRectF placed(QPointF(), drawn);
  placed.moveCenter(box.center());
  const QRectF target = placed.intersected(box);
  // For example, cover with a 200×100 picture in a 100×100 box: drawn is 200×100, placed spans x
  // −50..150, target is 0..100, sx is 1, so source is (50, 0, 100, 100), the middle of the
  // picture.
  const double sx = image.width() / drawn.width();
  const double sy = image.height() / drawn.height();
  const QRectF source((target.left() - placed.left()) * sx, (target.top() - placed.top()) * sy, target.width() * sx,
                      target.height() * sy);
  return {source, target};
}

}  // namespace widgets
