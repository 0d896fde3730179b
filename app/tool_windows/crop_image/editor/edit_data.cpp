/*
 * Holds the canvas-extension model in UI units and converts it to output pixels. cropRect is the
 * frame and imgRect the picture, both measured from a canvas area that starts one margin in from
 * the editor's edge. outSizeRatio and zoom link UI units to pixels, so every pixel limit becomes a
 * screen size through them. initSize lays out frame and picture once per reset. setTargetSize ends
 * in onCropDragEnd, which recenters and rezooms everything. Picture scaling must run
 * onImgDragScaleStart before any update.
 */
#include "app/tool_windows/crop_image/editor/edit_data.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/extensions_wrapper/rect_extension.h"
#include "foundation/log_wrapper/log_x.h"

using extensions_wrapper::RectExtension;

namespace crop_image {

namespace {

// Indexed by AnchorType's numeric value, so the order must match the enum's declaration.
constexpr std::array<const char*, 17> kAnchorNames = {
    "center",       "top",          "right",      "bottom",      "left",       "leftTop",
    "leftTop1",     "leftTop2",     "rightTop",   "rightTop1",   "rightTop2",  "rightBottom",
    "rightBottom1", "rightBottom2", "leftBottom", "leftBottom1", "leftBottom2"};

// Minimum and maximum toasts write their limit with one decimal, as the user knows them.
QString limitText(double value) { return QString::number(value, 'f', 1); }

QRectF fromEdges(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

QString anchorTypeText(AnchorType anchor) {
  // at() throws std::out_of_range for any value past the seventeen names.
  return QStringLiteral("AnchorType.") + QString::fromLatin1(kAnchorNames.at(static_cast<size_t>(anchor)));
}

EditData::EditData() : EditData(sd(1), [](const QString& text) { UIX::of().showToast(text); }) {}

// Handle bars are 30 by 7 design units and corner dots 3 units in radius. A null toast sink
// silences every limit message.
EditData::EditData(double designUnit, ToastSink toast)
    : handleSize(30 * designUnit, 7 * designUnit),
      dotRadius(3 * designUnit),
      designUnit_(designUnit),
      toast_(std::move(toast)) {}

// Example: with unit 1 this is 3.5 + 30 = 33.5. The outer half of a bar on the frame's edge then
// still lies inside the editor.
double EditData::margin() const { return handleSize.height() / 2 + 30; }

// Both limits are output pixels shown as UI units at the current zoom, so a lower zoom makes the
// same limit smaller on screen.
double EditData::minUISize() const { return minOutSize / outSizeRatio.get() * zoom.get(); }

double EditData::maxUISize() const { return kMaxOutPx / outSizeRatio.get() * zoom.get(); }

// Example: with outSizeRatio 4 and zoom 0.5, 100 UI units are 800 pixels. convertPxToUI undoes
// this.
double EditData::convertUIToPx(double ui) const { return ui * outSizeRatio.get() / zoom.get(); }

double EditData::convertPxToUI(double px) const { return px * zoom.get() / outSizeRatio.get(); }

void EditData::initSize(QSizeF view) {
  LogX::d(QStringLiteral("AA->initSize ") + (cropRect ? QStringLiteral("true") : QStringLiteral("false")));
  // Only the first call after construction or setResetSize lays out; later calls keep the user's
  // frame.
  if (cropRect) return;

  const double m = margin();
  initUISize = view;
  // Example: an 800 by 600 view with margin 33.5 gives a 733 by 533 frame. The frame's longer side
  // is then worth kMaxOutPx pixels.
  cropRect = fromEdges(0, 0, view.width() - 2 * m, view.height() - 2 * m);
  oriCropRect = *cropRect;
  outSizeRatio = kMaxOutPx / std::max(cropRect->width(), cropRect->height());

  const std::vector<double>& size = psConfig.get().size;
  const double imgW = size.at(0);
  const double imgH = size.at(1);
  const double aspect = imgW / imgH;
  const double w = cropRect->width();
  const double h = cropRect->height();
  // A ratio that cannot be compared (an empty frame or picture) falls to the height fit.
  const bool fitByWidth = w / h <= aspect;
  // Example: a 4000 by 2000 picture (aspect 2) in a 733 by 533 frame fits by width, becoming 733
  // by 366.5, centred vertically.
  imgRect =
      fitByWidth ? QRectF(0, (h - w / aspect) / 2, w, w / aspect) : QRectF((w - h * aspect) / 2, 0, h * aspect, h);

  zoom = 1.0;
  // Rescales so the picture's height in UI units equals its pixel height converted at zoom 1, so
  // it shows at output size.
  imgRect = RectExtension::scale(imgRect.get(), imgH / outSizeRatio.get() / imgRect.get().height());
  oriImgRect = imgRect.get();

  const double extent = fitByWidth ? oriCropRect.get().width() : oriCropRect.get().height();
  const double lo = convertUIToPx(0.3 * extent);
  const double hi = convertUIToPx(0.8 * extent);
  const double own = fitByWidth ? imgW : imgH;
  std::optional<double> factor;
  // Small pictures grow to 30 % of the fitted extent. The factor runs through a center-anchored
  // scale, where an update delta of factor - 1 makes the scale exactly factor. A shrink that would
  // pass minOutSize is refused there.
  if (own < lo) {
    factor = lo / own;
  } else if (own > maxUISize()) {
    // A pixel count measured against UI units: large pictures open at 80 % of the canvas area.
    factor = hi / own;
  }
  if (factor) {
    onImgDragScaleStart(AnchorType::center);
    onImgDragScaleUpdate(*factor - 1);
    onImgDragScaleEnd();
  }

  const QRectF& shown = imgRect.get();
  // The starting output is the shown picture plus a tenth of its shorter side on both axes, capped
  // at kMaxOutPx. setTargetSize then centres the frame and sets the zoom.
  const double extra = 0.1 * convertUIToPx(std::min(shown.width(), shown.height()));
  const double targetW = std::min(kMaxOutPx, convertUIToPx(shown.width()) + extra);
  const double targetH = std::min(kMaxOutPx, convertUIToPx(shown.height()) + extra);
  setTargetSize(targetW, targetH);
}

void EditData::setResetSize() {
  LogX::d(QStringLiteral("AA->setResetSize"));
  // Clearing cropRect makes the next initSize lay out again, and makes every method that needs
  // cropRect throw until then.
  cropRect.reset();
}

QSizeF EditData::getOutImgSize() const {
  // Before layout the reported output size is zero.
  if (!cropRect) return QSizeF(0, 0);
  return QSizeF(std::min(kMaxOutPx, convertUIToPx(cropRect->width())),
                std::min(kMaxOutPx, convertUIToPx(cropRect->height())));
}

bool EditData::setTargetSize(double width, double height) {
  const QSizeF current = getOutImgSize();
  // Exact comparison: QSizeF's own operator is fuzzy, and a near size is still a request.
  if (current.width() == width && current.height() == height) return false;
  // Both messages can fire for one call, e.g. a width over the maximum and a height under the
  // minimum. The size is clamped rather than refused.
  if (width > kMaxOutPx || height > kMaxOutPx) {
    if (toast_) toast_(QStringLiteral("允许的最大扩图范围为 ") + limitText(maxOutSize));
  }
  if (width < minOutSize || height < minOutSize) {
    if (toast_) toast_(QStringLiteral("允许的最小扩图范围为 ") + limitText(minOutSize));
  }
  const double w = std::max(minOutSize, std::min(width, kMaxOutPx));
  const double h = std::max(minOutSize, std::min(height, kMaxOutPx));
  if (!cropRect) throw LateInitializationError("cropRect");
  // The growth is split evenly over both sides, so the frame keeps its centre. Example: at zoom 1
  // and 4 px per unit, 1000 to 1200 px adds 50 units, 25 per side.
  const double dw = convertPxToUI(w) - cropRect->width();
  const double dh = convertPxToUI(h) - cropRect->height();
  // onCropDragEnd compares against this to see which side changed.
  cropRectBeforeDrag = *cropRect;
  if (dw == 0 && dh == 0) return false;
  cropRect = fromEdges(cropRect->left() - dw / 2, cropRect->top() - dh / 2, cropRect->right() + dw / 2,
                       cropRect->bottom() + dh / 2);
  onCropDragEnd();
  return true;
}

void EditData::onCropDragEnd() {
  if (!cropRect) throw LateInitializationError("cropRect");
  if (!cropRectBeforeDrag) throw LateInitializationError("cropRectBeforeDrag");
  const QRectF canvas = oriCropRect.get();
  // The frame returns to the canvas centre and the picture moves by the same shift, so their
  // relative placement holds.
  const QPointF shift = canvas.center() - cropRect->center();
  cropRect = cropRect->translated(shift);
  imgRect = imgRect.get().translated(shift);

  // The longer side of the canvas area already stands for the largest output side, so only the
  // frame's extent along the shorter side can outgrow the area; that extent alone sets the zoom.
  const double z = zoom.get();
  const double w = cropRect->width();
  const double h = cropRect->height();
  double factor = 1;
  if (canvas.width() > canvas.height()) {
    // A change of 1 UI unit or less leaves zoom and sizes alone.
    if (std::abs(cropRectBeforeDrag->height() - h) > 1) {
      // Example: on a 733 by 533 canvas at zoom 1, a frame grown to 633 high gives zoom and factor
      // 533/633 ≈ 0.84. Shrinking it later to 400 high gives 475 at zoom one, so zoom returns to 1
      // and factor is 1.19. Zoom never exceeds 1.
      const double atZoomOne = h / z;
      const double fitted = std::min(canvas.height(), atZoomOne);
      zoom = fitted / atZoomOne;
      factor = fitted / h;
    }
  } else if (std::abs(cropRectBeforeDrag->width() - w) > 1) {
    const double atZoomOne = w / z;
    const double fitted = std::min(canvas.width(), atZoomOne);
    zoom = fitted / atZoomOne;
    factor = fitted / w;
  }
  cropRect = RectExtension::scale(*cropRect, factor);
  imgRect = RectExtension::scale(imgRect.get(), factor);
  oriImgRect = RectExtension::scale(oriImgRect.get(), factor);

  // Reclamps the picture against the rescaled frame. The cleared state means another end needs
  // cropRectBeforeDrag set again.
  onImgMove(imgRect.get(), QPointF(0, 0));
  dragAnchor.reset();
  cropDragStart.reset();
  cropRectBeforeDrag.reset();
}

void EditData::onImgMove(const QRectF& start, QPointF delta) {
  if (!cropRect) throw LateInitializationError("cropRect");
  const double w = start.width();
  const double h = start.height();
  // Keeps the picture's centre inside the frame. Example: with frame left 0, right 400 and picture
  // width 200, left stays between -100 and 300.
  const double left = std::min(cropRect->right() - w / 2, std::max(cropRect->left() - w / 2, start.left() + delta.x()));
  const double top = std::min(cropRect->bottom() - h / 2, std::max(cropRect->top() - h / 2, start.top() + delta.y()));
  imgRect = fromEdges(left, top, left + w, top + h);
}

void EditData::onImgDragScaleStart(AnchorType anchor) {
  scaleAnchor = anchor;
  imgRectBeforeScale = imgRect.get();
  imgRectTempScale = 1.0;
}

void EditData::onImgDragScaleUpdate(double delta) {
  if (!imgRectBeforeScale) throw LateInitializationError("imgRectBeforeScale");
  // Deltas accumulate onto the running scale, so each update passes only the change since the last
  // one.
  const double k = imgRectTempScale.get() + delta;
  const QRectF probe = RectExtension::scale(*imgRectBeforeScale, k);
  const double shorterPx = convertUIToPx(std::min(probe.width(), probe.height()));
  // Only shrinking is checked: a step that would take the shorter side under minOutSize pixels is
  // dropped whole, with a toast. Growing is not limited here.
  if (delta < 0 && shorterPx < minOutSize) {
    if (toast_) toast_(QStringLiteral("已经缩放到最小了"));
    return;
  }
  imgRectTempScale = k;
  // The fixed point is the corner opposite the dragged one.
  std::optional<QPointF> fixed;
  switch (scaleAnchor.value_or(AnchorType::top)) {
    case AnchorType::center:
      fixed = QPointF(0, 0);
      break;
    case AnchorType::leftTop:
      fixed = QPointF(1, 1);
      break;
    case AnchorType::rightTop:
      fixed = QPointF(-1, 1);
      break;
    case AnchorType::rightBottom:
      fixed = QPointF(-1, -1);
      break;
    case AnchorType::leftBottom:
      fixed = QPointF(1, -1);
      break;
    // Without an anchor, or with any other anchor, imgRect stays as it was even though the running
    // scale has already moved.
    default:
      break;
  }
  if (fixed) imgRect = RectExtension::scale(*imgRectBeforeScale, k, *fixed);
}

void EditData::onImgDragScaleEnd() {
  scaleAnchor.reset();
  imgRectBeforeScale.reset();
  imgRectTempScale = 0.0;
  onImgMove(imgRect.get(), QPointF(0, 0));
}

// Returns y at p.x on the line through the given picture corner, parallel to the diagonal that
// does not pass through it. Example: for picture (0,0,100,50) at leftTop the slope is 0.5, so x 20
// gives y -10. Any other anchor throws.
double EditData::getFuncY(AnchorType corner, QPointF p) const {
  const QRectF& img = imgRect.get();
  const double l = img.left(), t = img.top(), r = img.right(), b = img.bottom();
  QPointF origin;
  double slope = 0;
  switch (corner) {
    case AnchorType::leftTop:
      origin = {l, t};
      slope = (t - b) / (l - r);
      break;
    case AnchorType::rightBottom:
      origin = {r, b};
      slope = (t - b) / (l - r);
      break;
    case AnchorType::rightTop:
      origin = {r, t};
      slope = (t - b) / (r - l);
      break;
    case AnchorType::leftBottom:
      origin = {l, b};
      slope = (t - b) / (r - l);
      break;
    default:
      throw std::invalid_argument("getFuncY needs an image corner, not " + anchorTypeText(corner).toStdString());
  }
  return origin.y() - slope * (p.x() - origin.x());
}

// Turns a point measured from a picture corner into model coordinates, using the picture as it was
// when the scale began. Non-corner anchors give the origin. It throws if no scale has started.
QPointF EditData::convertToImgOffsetInDrag(QPointF local, AnchorType corner) const {
  if (!imgRectBeforeScale) throw LateInitializationError("imgRectBeforeScale");
  const QRectF& before = *imgRectBeforeScale;
  switch (corner) {
    case AnchorType::leftTop:
      return before.topLeft() + local;
    case AnchorType::rightTop:
      return before.topRight() + local;
    case AnchorType::rightBottom:
      return before.bottomRight() + local;
    case AnchorType::leftBottom:
      return before.bottomLeft() + local;
    default:
      return QPointF(0, 0);
  }
}

// Rectangles are in editor coordinates. Side bars are centred on their edge. Corner bars start
// half a thickness outside the corner, so each corner's two bars overlap in a t by t square.
// Example with t 7 and length 30: leftTop1 is (x0-3.5, y0-3.5, 30, 7). Any other anchor gives an
// empty rectangle.
QRectF EditData::getGestureRect(AnchorType anchor) const {
  if (!cropRect) throw LateInitializationError("cropRect");
  const double m = margin();
  const double t = handleSize.height();
  const double l = handleSize.width();
  const double x0 = cropRect->left() + m, x1 = cropRect->right() + m;
  const double y0 = cropRect->top() + m, y1 = cropRect->bottom() + m;
  const double xc = cropRect->center().x() + m, yc = cropRect->center().y() + m;
  switch (anchor) {
    case AnchorType::left:
      return QRectF(x0 - t / 2, yc - l / 2, t, l);
    case AnchorType::top:
      return QRectF(xc - l / 2, y0 - t / 2, l, t);
    case AnchorType::right:
      return QRectF(x1 - t / 2, yc - l / 2, t, l);
    case AnchorType::bottom:
      return QRectF(xc - l / 2, y1 - t / 2, l, t);
    case AnchorType::leftTop1:
      return QRectF(x0 - t / 2, y0 - t / 2, l, t);
    case AnchorType::leftTop2:
      return QRectF(x0 - t / 2, y0 - t / 2, t, l);
    case AnchorType::rightTop1:
      return QRectF(x1 + t / 2 - l, y0 - t / 2, l, t);
    case AnchorType::rightTop2:
      return QRectF(x1 - t / 2, y0 - t / 2, t, l);
    case AnchorType::leftBottom1:
      return QRectF(x0 - t / 2, y1 - t / 2, l, t);
    case AnchorType::leftBottom2:
      return QRectF(x0 - t / 2, y1 + t / 2 - l, t, l);
    case AnchorType::rightBottom1:
      return QRectF(x1 + t / 2 - l, y1 - t / 2, l, t);
    case AnchorType::rightBottom2:
      return QRectF(x1 - t / 2, y1 + t / 2 - l, t, l);
    default:
      return QRectF(0, 0, 0, 0);
  }
}

// Gives a square twice dotRadius wide around a picture corner, in editor coordinates. Any anchor
// other than the first three takes the bottom-left corner.
QRectF EditData::GetImageGestureRect(AnchorType anchor) const {
  const QRectF& img = imgRect.get();
  QPointF corner;
  switch (anchor) {
    case AnchorType::leftTop:
      corner = img.topLeft();
      break;
    case AnchorType::rightTop:
      corner = img.topRight();
      break;
    case AnchorType::rightBottom:
      corner = img.bottomRight();
      break;
    default:
      corner = img.bottomLeft();
      break;
  }
  const double m = margin();
  const double r = dotRadius;
  return fromEdges(corner.x() + m - r, corner.y() + m - r, corner.x() + m + r, corner.y() + m + r);
}

QRectF EditData::getRectOut(int type, int guideStep) const {
  if (!cropRect) throw LateInitializationError("cropRect");
  const double t = handleSize.height();
  // Step 0 uses the picture; later steps use the frame passed through addDelta with half a handle
  // thickness.
  const QRectF r = guideStep == 0 ? imgRect.get() : RectExtension::addDelta(*cropRect, t / 2, t / 2);
  const double m = margin();
  const double w = initUISize.get().width();
  // Type 0 is that rectangle in editor coordinates, and 1 to 4 are the areas above, below, left
  // and right of it. The top and bottom areas span the initial view width. Any other type gives an
  // empty rectangle.
  switch (type) {
    case 0:
      return fromEdges(r.left() + m, r.top() + m, r.right() + m, r.bottom() + m);
    case 1:
      return fromEdges(0, 0, w, r.top() + m);
    case 2:
      return fromEdges(0, r.bottom() + m, w, r.bottom() + m + 100000);
    case 3:
      return fromEdges(0, r.top() + m, r.left() + m, r.bottom() + m);
    case 4:
      return fromEdges(r.right() + m, r.top() + m, w, r.bottom() + m);
    default:
      return QRectF(0, 0, 0, 0);
  }
}

}  // namespace crop_image
