/*
 * Draws one selected part of a picture file, fitted and centred in the widget, with optional
 * rounded corners. The config's positions become a source rectangle and a frame, `pictureRect`
 * maps the source from frame coordinates into picture pixels, and `destinationRect` fits a
 * rectangle into an area. `requestPicture` starts a decode whenever the device-pixel size changes.
 * `decode` asks the scaled-picture cache for a scaled and cropped image and discards any result
 * overtaken by a newer request.
 */
#include "app/ui/index/custom_image_view.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

namespace {

// A missing or non-finite entry reads as 0, so a short config yields a rectangle without area,
// which the later steps reject.
double configNumberAt(const std::vector<double>& values, std::size_t index) {
  if (index >= values.size() || !std::isfinite(values[index])) return 0;
  return values[index];
}

QString rectText(const QRectF& r) {
  return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

CustomImageView::CustomImageView(QString path, QRectF sourceRect, QRectF frame, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), sourceRect_(sourceRect), frame_(frame) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF CustomImageView::sourceRectOf(const PSConfig& config) {
  return QRectF(configNumberAt(config.pos_ui, 0), configNumberAt(config.pos_ui, 1),
                configNumberAt(config.pos_ui_size, 0), configNumberAt(config.pos_ui_size, 1));
}

QRectF CustomImageView::frameOf(const PSConfig& config) {
  // Without two full corners, or with a zero or inverted frame, an empty frame is returned;
  // `pictureRect` then takes the source as already in picture pixels.
  if (config.pos_lt.size() < 2 || config.pos_rb.size() < 2) return {};
  const QRectF frame(QPointF(configNumberAt(config.pos_lt, 0), configNumberAt(config.pos_lt, 1)),
                     QPointF(configNumberAt(config.pos_rb, 0), configNumberAt(config.pos_rb, 1)));
  return frame.width() > 0 && frame.height() > 0 ? frame : QRectF();
}

QRectF CustomImageView::pictureRect(const QRectF& sourceRect, const QRectF& frame, const QSize& pictureSize) {
  if (!(sourceRect.width() > 0) || !(sourceRect.height() > 0) || pictureSize.isEmpty()) return {};
  QRectF rect = sourceRect;
  if (!frame.isEmpty()) {
    const double sx = pictureSize.width() / frame.width();
    // Example: frame (100,100)-(300,200) on a 400x200 picture gives sx = sy = 2, so source
    // (150,120,50,40) maps to (100,40,100,80).
    const double sy = pictureSize.height() / frame.height();
    rect = QRectF((sourceRect.x() - frame.x()) * sx, (sourceRect.y() - frame.y()) * sy, sourceRect.width() * sx,
                  sourceRect.height() * sy);
  }
  // A selection reaching past the picture keeps only its overlap with the picture.
  return rect.intersected(QRectF(QPointF(), QSizeF(pictureSize)));
}

QRectF CustomImageView::destinationRect(const QRectF& sourceRect, const QSizeF& area) {
  const double rw = sourceRect.width();
  const double rh = sourceRect.height();
  // A selection without area has nothing to show; scaling by it would divide by zero.
  if (!(rw > 0) || !(rh > 0) || area.isEmpty()) return {};
  // The smaller ratio keeps the aspect: 200x100 into 100x100 gives scale 0.5, size 100x50, offset
  // (0,25).
  const double scale = std::min(area.width() / rw, area.height() / rh);
  const QSizeF size(rw * scale, rh * scale);
  return QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

void CustomImageView::setSource(const QString& path, const QRectF& sourceRect, const QRectF& frame) {
  // An unchanged source keeps the current picture and starts no decode.
  if (path == path_ && sourceRect == sourceRect_ && frame == frame_) return;
  path_ = path;
  sourceRect_ = sourceRect;
  frame_ = frame;
  picture_.reset();
  // Clearing the requested size makes `requestPicture` decode again even when the widget size is
  // unchanged.
  requestedPixels_ = QSize();
  requestPicture();
  update();
}

void CustomImageView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void CustomImageView::requestPicture() {
  const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
  // Nothing is requested for an empty widget or for a size already requested.
  if (pixels.isEmpty() || pixels == requestedPixels_) return;
  requestedPixels_ = pixels;
  settled_ = false;
  // The incremented generation tags this decode; any later request makes its result stale.
  base::launch(decode(++generation_, pixels), QStringLiteral("decoding a result picture"));
}

QCoro::Task<void> CustomImageView::decode(int generation, QSize devicePixels) {
  widgets::PictureRequest request;
  // Copies taken before the await, so the key and both lambdas use the selection as it was at
  // request time.
  const QRectF source = sourceRect_;
  const QRectF frame = frame_;
  // The key holds the selection, frame and pixel size, so a different selection or size is cached
  // apart.
  request.key = QStringLiteral("selection:%1|%2|%3x%4")
                    .arg(rectText(source), rectText(frame))
                    .arg(devicePixels.width())
                    .arg(devicePixels.height());
  // The whole picture is scaled so that the selection's part lands at the size it is drawn; the reader
  // then never holds more than that, however large the file.
  request.scaledSize = [source, frame, devicePixels](const QSize& picture) -> QSize {
    const QRectF part = pictureRect(source, frame, picture);
    const QRectF target = destinationRect(part, QSizeF(devicePixels));
    if (target.isEmpty()) return {};
    // Capped at 1, so the picture is only shrunk: a 1000-pixel-wide part drawn 250 wide gives
    // 0.25, turning 4000x3000 into 1000x750.
    const double scale = std::min(1.0, target.width() / part.width());
    return QSize(std::max(1, int(std::lround(picture.width() * scale))),
                 std::max(1, int(std::lround(picture.height() * scale))));
  };
  // The part is found in original picture pixels and then scaled into the shrunk picture, widened
  // to whole pixels.
  request.keep = [source, frame](const QSize& picture, const QSize& scaled) -> QRect {
    const QRectF part = pictureRect(source, frame, picture);
    const double sx = double(scaled.width()) / picture.width();
    const double sy = double(scaled.height()) / picture.height();
    return QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy).toAlignedRect();
  };
  // The guard reveals whether the widget was destroyed while the load was awaited.
  QPointer<CustomImageView> self(this);
  const QString path = path_;
  std::optional<QImage> image = co_await widgets::ScaledPictureCache::current().loadFile(path, request);
  // A destroyed widget or a newer generation drops this result untouched.
  if (!self || generation != generation_) co_return;
  // The warning is logged only when the selection would have had room in the widget.
  if (!image && destinationRect(sourceRect_, size()).isValid()) {
    LogX::w(QStringLiteral("result picture cannot be shown: ") + path_);
  }
  // An empty result is stored as well, so the previous picture is not drawn for the new source.
  picture_ = std::move(image);
  settled_ = true;
  update();
  emit pictureChanged();
}

void CustomImageView::resizeEvent(QResizeEvent*) { requestPicture(); }

void CustomImageView::paintEvent(QPaintEvent*) {
  // A view drawn before it was shown (a grab) has its size only now.
  requestPicture();
  if (!picture_ || picture_->isNull()) return;
  // The picture is already cropped to the selection, so the whole image is fitted to the widget.
  const QRectF destination = destinationRect(QRectF(picture_->rect()), size());
  if (destination.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
  if (cornerRadius_ > 0) {
    QPainterPath clip;
    // The clip rounds the widget's corners, not the image's, so a letterboxed image is clipped
    // only where it reaches them.
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
  }
  painter.drawImage(destination, *picture_);
}
