#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "app/entity/ps/ps_config.h"

namespace crop_image {

// The points that the editor's handles and the image scaling refer to, in index order.
enum class AnchorType {
  center,
  top,
  right,
  bottom,
  left,
  leftTop,
  leftTop1,
  leftTop2,
  rightTop,
  rightTop1,
  rightTop2,
  rightBottom,
  rightBottom1,
  rightBottom2,
  leftBottom,
  leftBottom1,
  leftBottom2,
};

// "AnchorType." followed by the value's name.
QString anchorTypeText(AnchorType anchor);

// Reading a geometry value before the first layout gave it one.
class LateInitializationError : public std::logic_error {
 public:
  explicit LateInitializationError(const char* field)
      : std::logic_error(std::string("Field '") + field + "' has not been initialized.") {}
};

// A value that exists only once something has set it; reading it earlier is a programming error.
template <typename T>
class Late {
 public:
  explicit Late(const char* name) : name_(name) {}
  Late& operator=(const T& value) {
    value_ = value;
    return *this;
  }
  const T& get() const {
    if (!value_) throw LateInitializationError(name_);
    return *value_;
  }
  bool isSet() const { return value_.has_value(); }

 private:
  const char* name_;
  std::optional<T> value_;
};

// The geometry of the canvas-extension editor: the frame that becomes the output picture, the
// picture placed in it, the view zoom and the conversion between UI units and output pixels.
// Rectangles are in model coordinates: UI units measured from `margin()` inside the editor area's
// top-left corner. The model never refreshes anything; whoever changes it asks for a redraw.
class EditData {
 public:
  using ToastSink = std::function<void(const QString& text)>;

  // The largest output side; the longer side of the canvas area stands for it at zoom 1.
  static constexpr double kMaxOutPx = 2048.0;

  // Design units of the current window, toasts through the window's UIX.
  EditData();
  // `designUnit` is the UI size of one design unit (sd(1)); `toast` shows a message to the user.
  EditData(double designUnit, ToastSink toast);

  Late<PSConfig> psConfig{"psConfig"};
  Late<QRectF> imgRect{"imgRect"};
  Late<QRectF> oriImgRect{"oriImgRect"};
  Late<QSizeF> initUISize{"initUISize"};
  Late<double> zoom{"zoom"};
  Late<QRectF> oriCropRect{"oriCropRect"};
  Late<double> outSizeRatio{"outSizeRatio"};
  std::optional<QRectF> cropRect;
  std::optional<QPointF> cropDragStart;
  std::optional<QRectF> cropRectBeforeDrag;
  std::optional<AnchorType> dragAnchor;
  std::optional<QPointF> imgDragStart;
  std::optional<QRectF> imgRectBeforeMove;
  std::optional<AnchorType> scaleAnchor;
  std::optional<QRectF> imgRectBeforeScale;
  Late<double> imgRectTempScale{"imgRectTempScale"};
  QSizeF handleSize;
  double dotRadius;
  double maxOutSize = kMaxOutPx;
  double minOutSize = 10.0;

  // One-time layout for an editor area of `view`; does nothing while a frame exists.
  void initSize(QSizeF view);
  // Drops the frame so that the next layout lays everything out anew.
  void setResetSize();
  // Sets the output size in pixels, clamped to minOutSize..2048 per side with a toast for each
  // limit crossed; true when the frame changed.
  bool setTargetSize(double width, double height);
  // The frame's size in output pixels, each side at most 2048; (0, 0) without a frame.
  QSizeF getOutImgSize() const;
  double convertUIToPx(double ui) const;
  double convertPxToUI(double px) const;

  // Finishes a change of the frame: re-centres, re-zooms, keeps the image's centre inside the
  // frame and clears the frame drag.
  void onCropDragEnd();
  // Places the image at start + delta with its centre kept inside the frame, edges included.
  void onImgMove(const QRectF& start, QPointF delta);
  void onImgDragScaleStart(AnchorType anchor);
  // Adds delta to the running scale factor; a shrinking step that would leave the image under
  // minOutSize pixels is refused with a toast.
  void onImgDragScaleUpdate(double delta);
  void onImgDragScaleEnd();
  // The y, at p's x, of the line through the corner parallel to the image's other diagonal.
  // Defined for the four image corners only; other anchors throw std::invalid_argument.
  double getFuncY(AnchorType corner, QPointF p) const;
  // The corner of the image as the scale gesture began, plus `local`.
  QPointF convertToImgOffsetInDrag(QPointF local, AnchorType corner) const;

  // The bar of a frame handle, editor coordinates; empty for anchors that are not frame handles.
  QRectF getGestureRect(AnchorType anchor) const;
  // The square of side 2 * dotRadius around an image corner, editor coordinates.
  QRectF GetImageGestureRect(AnchorType anchor) const;
  // The first-use guide's highlight (type 0) or its dimming bands above, below, left and right
  // (types 1 to 4), editor coordinates; empty for other types.
  QRectF getRectOut(int type, int guideStep) const;

  double margin() const;
  double minUISize() const;
  double maxUISize() const;
  // The UI size of one design unit when the model was made; the editor draws at the same scale.
  double designUnit() const { return designUnit_; }

 private:
  double designUnit_;
  ToastSink toast_;
};

}  // namespace crop_image
