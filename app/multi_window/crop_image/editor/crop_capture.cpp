/*
 * Draws the crop editor area, as a two-colour mask or as the picture on a canvas fill, in a
 * fixed-size widget or off screen at a pixel ratio, then cuts the frame out and writes it as JPEG.
 * Both paths share paintCapture; cutFrame needs the ratio renderCapture used, and data.cropRect
 * must be set.
 */
#include "app/multi_window/crop_image/editor/crop_capture.h"

#include <algorithm>
#include <cmath>

#include <QImageReader>
#include <QImageWriter>

#include "app/multi_window/crop_image/editor/crop_editor_look.h"

namespace crop_image {

namespace {

// An empty path gives a null picture; auto-transform applies the file's orientation before
// drawing.
QImage readCapturePicture(const QString& path) {
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return reader.read();
}

// Rounds each side to the nearest unit: 799.6 by 600.4 becomes 800 by 600.
QSize editorAreaSize(const EditData& data) {
  const QSizeF area = data.initUISize.get();
  return QSize(int(std::lround(area.width())), int(std::lround(area.height())));
}

}  // namespace

// For a 600 by 400 output the longest side, 600, is over 512, so 768.
int targetResolution(QSizeF outSize) {
  const double longest = std::max(outSize.width(), outSize.height());
  if (longest <= 512) return 512;
  if (longest <= 768) return 768;
  return 1024;
}

// 200.3 becomes 201; 200.0004 stays 200.
int cutExtent(double unrounded) {
  const double whole = std::floor(unrounded);
  return int(unrounded - whole >= 0.001 ? whole + 1 : whole);
}

// Shifted by the margin as paintCapture shifts the image: left 10, margin 20, ratio 2 gives x 60;
// width 100.2 gives cutExtent(200.4) = 201.
QRect captureCutRect(const EditData& data, double ratio) {
  if (!data.cropRect) throw LateInitializationError("cropRect");
  const QRectF& frame = *data.cropRect;
  const double m = data.margin();
  return QRect(int(std::trunc((frame.left() + m) * ratio)), int(std::trunc((frame.top() + m) * ratio)),
               cutExtent(frame.width() * ratio), cutExtent(frame.height() * ratio));
}

void paintCapture(QPainter& painter, const EditData& data, bool isMask, const QImage& picture) {
  const QSizeF area = data.initUISize.get();
  const double m = data.margin();
  const QRectF image = data.imgRect.get().translated(m, m);
  // Save and restore keep the render hints set here off the caller's painter.
  painter.save();
  if (isMask) {
    // No smoothing: the mask stays two-coloured.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(QPointF(0, 0), area), QColor::fromRgba(look::maskCanvas));
    painter.fillRect(image, QColor::fromRgba(look::maskPicture));
  } else {
    painter.fillRect(QRectF(QPointF(0, 0), area), QColor::fromRgba(look::captureCanvas));
    // A null picture leaves only the canvas fill.
    if (!picture.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(image, picture);
    }
  }
  painter.restore();
}

QImage renderCapture(const EditData& data, bool isMask, const QImage& picture, double ratio) {
  // NaN, infinite, zero or negative ratios give a null image.
  if (!(ratio > 0) || !std::isfinite(ratio)) return {};
  const QSize logical = editorAreaSize(data);
  if (logical.isEmpty()) return {};
  // Device pixels round up: 801 units at ratio 1.5 is 1201.5, so 1202.
  QImage rendering(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)),
                   QImage::Format_RGB32);
  if (rendering.isNull()) return {};
  // With the ratio set, painting is done in editor units, as on screen.
  rendering.setDevicePixelRatio(ratio);
  QPainter painter(&rendering);
  painter.setClipRect(QRect(QPoint(0, 0), logical));
  paintCapture(painter, data, isMask, picture);
  painter.end();
  return rendering;
}

QImage cutFrame(const QImage& rendering, const EditData& data, double ratio) {
  QImage cut = rendering.copy(captureCutRect(data, ratio));
  // Ratio 1, so the cut's size reads in plain pixels.
  cut.setDevicePixelRatio(1);
  return cut;
}

bool writeCaptureJpeg(const QImage& image, const QString& path) {
  if (image.isNull()) return false;
  QImageWriter writer(path, "jpg");
  writer.setQuality(kCaptureJpegQuality);
  return writer.write(image.convertToFormat(QImage::Format_RGB32));
}

CropFrameCaptureView::CropFrameCaptureView(std::shared_ptr<const EditData> data, bool isMask, QImage picture,
                                           QWidget* parent)
    : QWidget(parent), data_(std::move(data)), isMask_(isMask), picture_(std::move(picture)) {
  setObjectName(isMask_ ? QStringLiteral("cropMaskCapture") : QStringLiteral("cropCanvasCapture"));
  // The widget is exactly the rounded editor area.
  setFixedSize(editorAreaSize(*data_));
}

CropFrameCaptureView::CropFrameCaptureView(std::shared_ptr<const EditData> data, bool isMask, const QString& imagePath,
                                           QWidget* parent)
    : CropFrameCaptureView(std::move(data), isMask, readCapturePicture(imagePath), parent) {}

void CropFrameCaptureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCapture(painter, *data_, isMask_, picture_);
}

}  // namespace crop_image
