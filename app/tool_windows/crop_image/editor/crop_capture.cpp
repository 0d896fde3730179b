/*
 * Turns the editor's frame into the two pictures sent to the engine, the mask and the canvas, and
 * writes them as JPEG. planCapture picks the pixel size from the output size and the frame's UI
 * size. captureFrame moves a CaptureJob into a worker, where renderJob decodes the picture no
 * larger than it is shown and renderFrameCapture paints only the frame's part of the area through
 * paintCapture. The same paintCapture draws CropFrameCaptureView straight from a live EditData.
 * Worker results come back as values, and the worker path touches no widget.
 */
#include "app/tool_windows/crop_image/editor/crop_capture.h"

#include <algorithm>
#include <cmath>

#include <QCoroFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include "app/tool_windows/crop_image/editor/crop_editor_look.h"
#include "foundation/base/worker_task.h"

namespace crop_image {

namespace {

// Decodes in full with the file's orientation applied; an empty path gives a null image without
// opening a reader.
QImage readCapturePicture(const QString& path) {
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  return reader.read();
}

// The picture at no more pixels than the capture shows it: a selection of thousands of pixels drawn
// into a frame of hundreds needs no full decode. Each side on its own, as the picture is stretched.
QImage readPictureAtMost(const QString& path, QSizeF shown) {
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize stored = reader.size();
  // With auto-transform on, reader.size() is still the stored orientation, so a quarter turn swaps
  // which shown side limits which stored side.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) shown.transpose();
  // Only ever shrinks: min() keeps the stored length on any side already small enough, and an
  // unknown stored size or a shown side under one pixel decodes in full.
  if (stored.isValid() && shown.width() >= 1 && shown.height() >= 1) {
    // For example, stored 4000 x 3000 shown at 812.4 x 600 asks for 813 x 600; ceil keeps the
    // decode at least as large as what is drawn.
    const QSize wanted(int(std::ceil(std::min<double>(stored.width(), shown.width()))),
                       int(std::ceil(std::min<double>(stored.height(), shown.height()))));
    if (wanted != stored) reader.setScaledSize(wanted);
  }
  return reader.read();
}

QImage renderJob(const CaptureJob& job) {
  const QRectF& frame = job.geometry.cropRect;
  // sized means an exact output size was asked for and the frame can be divided by; otherwise the
  // frame's cut at ratio is used.
  const bool sized = job.size.isValid() && frame.width() > 0 && frame.height() > 0;
  QImage picture;
  // The mask paints the image rectangle as a solid block, so no file is read for it.
  if (!job.isMask) {
    const QSizeF image = job.geometry.imgRect.size();
    // The shown size follows the frame's scale on each axis: an image 400 units wide in a frame
    // 200 wide, captured 512 px wide, is shown 400 * 512 / 200 = 1024 px wide.
    const QSizeF shown = sized ? QSizeF(image.width() * job.size.width() / frame.width(),
                                        image.height() * job.size.height() / frame.height())
                               : image * job.ratio;
    picture = readPictureAtMost(job.picturePath, shown);
  }
  if (sized) return renderFrameCapture(job.geometry, job.isMask, picture, job.size);
  return renderFrameCapture(job.geometry, job.isMask, picture, job.ratio);
}

// The nearest whole number of cells, at least the smallest side asked.
int wholeCells(double px) {
  // For example, 100.3 px is 12.54 cells, rounded to 13, giving 104; 30 px rounds to 32, which is
  // not above 64, so 64 is returned. A NaN fails the comparison and also gives 64.
  const double cells = std::round(px / kCaptureCellPx);
  if (!(cells * kCaptureCellPx > kMinCaptureSidePx)) return kMinCaptureSidePx;
  return int(cells) * kCaptureCellPx;
}

QSize editorAreaSize(const EditData& data) {
  const QSizeF area = data.initUISize.get();
  return QSize(int(std::lround(area.width())), int(std::lround(area.height())));
}

}  // namespace

int targetResolution(QSizeF outSize) {
  // Buckets by the longer output side: 600 x 400 gives 768, and 2000 x 100 gives 1024.
  const double longest = std::max(outSize.width(), outSize.height());
  if (longest <= 512) return 512;
  if (longest <= 768) return 768;
  return 1024;
}

std::optional<CapturePlan> planCapture(QSizeF outSize, QSizeF frameUISize) {
  const double w = frameUISize.width();
  const double h = frameUISize.height();
  // Rejects zero, negative and NaN frames. Only the output width enters zoom, so only it is
  // checked for being positive.
  if (!(w > 0) || !(h > 0) || !(outSize.width() > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  CapturePlan plan;
  plan.target = targetResolution(outSize);
  // For example, a 500 x 1000 frame at target 1024 starts at 1024 / 500 = 2.048; the floor 64 /
  // 500 is lower and the cap 2 * 1024 / 1000 is equal, so the size is 1024 x 2048.
  double ratio = plan.target / w;
  // For a 1000 x 20 frame at target 512 the floor raises the ratio to 64 / 20 = 3.2, then the cap
  // cuts it to 2 * 512 / 1000 = 1.024. The short side of 20.48 px is then lifted to 64 by
  // wholeCells.
  ratio = std::max(ratio, kMinCaptureSidePx / std::min(w, h));
  // The cap comes last: of the two limits, a request too large is the one a WebUI cannot survive.
  ratio = std::min(ratio, kMaxCaptureSideFactor * plan.target / std::max(w, h));
  plan.ratio = ratio;
  // Each side is rounded to whole cells on its own, so the capture's shape can differ slightly
  // from the frame's.
  plan.size = QSize(wholeCells(w * ratio), wholeCells(h * ratio));
  // zoom uses the rounded width, so it matches the pixels actually requested.
  plan.zoom = plan.size.width() / outSize.width();
  return plan;
}

int cutExtent(double unrounded) {
  // For example, 12.0004 stays 12 and 12.3 becomes 13.
  const double whole = std::floor(unrounded);
  return int(unrounded - whole >= 0.001 ? whole + 1 : whole);
}

QRect captureCutRect(const EditData& data, double ratio) {
  // Calling this before a frame exists is an ordering error; it is reported by exception, not as
  // an empty cut.
  if (!data.cropRect) throw LateInitializationError("cropRect");
  CropGeometry geometry;
  // Only the frame and the margin enter the cut, so the other geometry fields keep their defaults.
  geometry.cropRect = *data.cropRect;
  geometry.margin = data.margin();
  return captureCutRect(geometry, ratio);
}

QRect captureCutRect(const CropGeometry& geometry, double ratio) {
  const QRectF& frame = geometry.cropRect;
  const double m = geometry.margin;
  // The margin shift moves the frame from model units into the painted area's coordinates before
  // scaling. The corner is truncated, while the extents go through cutExtent.
  const double left = (frame.left() + m) * ratio;
  const double top = (frame.top() + m) * ratio;
  const double width = frame.width() * ratio;
  const double height = frame.height() * ratio;
  // Beyond any picture that could be drawn: no rectangle rather than an integer overflow.
  constexpr double kLimit = 1e9;
  for (double v : {left, top, width, height}) {
    if (!std::isfinite(v) || std::abs(v) > kLimit) return {};
  }
  return QRect(int(std::trunc(left)), int(std::trunc(top)), cutExtent(width), cutExtent(height));
}

void paintCapture(QPainter& painter, const EditData& data, bool isMask, const QImage& picture) {
  const double m = data.margin();
  paintCapture(painter, data.initUISize.get(), data.imgRect.get().translated(m, m), isMask, picture);
}

void paintCapture(QPainter& painter, QSizeF area, const QRectF& image, bool isMask, const QImage& picture) {
  // save and restore keep the caller's painter state, because the mask branch turns antialiasing
  // off.
  painter.save();
  if (isMask) {
    // No smoothing: the mask stays two-coloured.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(QPointF(0, 0), area), QColor::fromRgba(look::maskCanvas));
    painter.fillRect(image, QColor::fromRgba(look::maskPicture));
  } else {
    painter.fillRect(QRectF(QPointF(0, 0), area), QColor::fromRgba(look::captureCanvas));
    QRectF visible = image;
    // The clip is read in the painter's current coordinates; under renderFrameCapture's transform
    // that means editor units, the same units as image.
    if (painter.hasClipping()) visible &= painter.clipBoundingRect();
    if (!picture.isNull() && image.width() > 0 && image.height() > 0 && !visible.isEmpty()) {
      // sx and sy map editor units to picture pixels on each axis, so source is the same share of
      // the picture as visible is of image.
      const double sx = picture.width() / image.width();
      const double sy = picture.height() / image.height();
      const QRectF source((visible.left() - image.left()) * sx, (visible.top() - image.top()) * sy,
                          visible.width() * sx, visible.height() * sy);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(visible, picture, source);
    }
  }
  painter.restore();
}

QImage renderFrameCapture(const CropGeometry& geometry, bool isMask, const QImage& picture, double ratio) {
  // Rejects zero, negative, NaN and infinite ratios before any size arithmetic.
  if (!(ratio > 0) || !std::isfinite(ratio)) return {};
  const QRect cut = captureCutRect(geometry, ratio);
  if (cut.isEmpty() || cut.width() > kMaxCaptureSidePx || cut.height() > kMaxCaptureSidePx) return {};
  // Filling first covers any pixel the clipped painting leaves untouched.
  QImage frame(cut.size(), QImage::Format_RGB32);
  if (frame.isNull()) return {};
  frame.fill(QColor::fromRgba(isMask ? look::maskCanvas : look::captureCanvas));
  QPainter painter(&frame);
  // Whole-pixel shift first, then the scale: each pixel lands where the whole area rendered at `ratio`
  // would put it. An explicit scale rather than a device pixel ratio, which painters ignore under 1.
  painter.translate(-cut.topLeft());
  painter.scale(ratio, ratio);
  const QRectF area(QPointF(0, 0), geometry.initUISize);
  // The clip, in editor units, is the cut inside the area, so nothing outside the frame or the
  // area is drawn.
  painter.setClipRect(area.intersected(QRectF(QPointF(cut.topLeft()) / ratio, QSizeF(cut.size()) / ratio)));
  paintCapture(painter, geometry.initUISize, geometry.imgRect.translated(geometry.margin, geometry.margin), isMask,
               picture);
  painter.end();
  return frame;
}

QImage renderFrameCapture(const CropGeometry& geometry, bool isMask, const QImage& picture, QSize size) {
  const QRectF& frame = geometry.cropRect;
  if (size.isEmpty() || size.width() > kMaxCaptureSidePx || size.height() > kMaxCaptureSidePx) return {};
  if (!(frame.width() > 0) || !(frame.height() > 0)) return {};
  const double sx = size.width() / frame.width();
  const double sy = size.height() / frame.height();
  if (!std::isfinite(sx) || !std::isfinite(sy)) return {};
  QImage shot(size, QImage::Format_RGB32);
  if (shot.isNull()) return {};
  shot.fill(QColor::fromRgba(isMask ? look::maskCanvas : look::captureCanvas));
  QPainter painter(&shot);
  // Scale comes before translate, so the translation is in editor units and the margin-shifted
  // frame corner lands at pixel 0,0. For example, a 200 x 100 frame at 512 x 256 gives sx = sy =
  // 2.56.
  painter.scale(sx, sy);
  const QPointF corner = frame.topLeft() + QPointF(geometry.margin, geometry.margin);
  painter.translate(-corner);
  const QRectF area(QPointF(0, 0), geometry.initUISize);
  painter.setClipRect(area.intersected(QRectF(corner, frame.size())));
  paintCapture(painter, geometry.initUISize, geometry.imgRect.translated(geometry.margin, geometry.margin), isMask,
               picture);
  painter.end();
  return shot;
}

QCoro::Task<std::optional<QImage>> captureFrame(CaptureJob job) {
  // The future is made before its co_await: g++ 12 destroys temporaries inside a co_await expression twice.
  QFuture<QImage> rendering = QtConcurrent::run(&base::workerPool(), &renderJob, std::move(job));
  // The job was moved into the worker task, so the coroutine holds nothing from the caller while
  // it waits.
  QImage frame = co_await std::move(rendering);
  // A null image from any failed step becomes none for the caller.
  if (frame.isNull()) co_return std::nullopt;
  co_return frame;
}

bool writeCaptureJpeg(const QImage& image, const QString& path) {
  if (image.isNull()) return false;
  QImageWriter writer(path, "jpg");
  writer.setQuality(kCaptureJpegQuality);
  // Converted to RGB32 first, the same opaque format the renderers produce.
  return writer.write(image.convertToFormat(QImage::Format_RGB32));
}

QCoro::Task<bool> writeCaptureJpegInBackground(QImage image, QString path) {
  // Both arguments are moved into the task, so the image lives in the worker until the write ends.
  QFuture<bool> writing = QtConcurrent::run(&base::workerPool(), &writeCaptureJpeg, std::move(image), std::move(path));
  co_return co_await std::move(writing);
}

CropFrameCaptureView::CropFrameCaptureView(std::shared_ptr<const EditData> data, bool isMask, QImage picture,
                                           QWidget* parent)
    : QWidget(parent), data_(std::move(data)), isMask_(isMask), picture_(std::move(picture)) {
  // The object name tells the two capture kinds apart.
  setObjectName(isMask_ ? QStringLiteral("cropMaskCapture") : QStringLiteral("cropCanvasCapture"));
  // Fixed at the editor area's size rounded to whole pixels; paintCapture then draws in editor
  // coordinates with no scaling.
  setFixedSize(editorAreaSize(*data_));
}

CropFrameCaptureView::CropFrameCaptureView(std::shared_ptr<const EditData> data, bool isMask, const QString& imagePath,
                                           QWidget* parent)
    : CropFrameCaptureView(std::move(data), isMask, readCapturePicture(imagePath), parent) {}

void CropFrameCaptureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted from the shared model on each paint event, so the view shows the data as it stands at
  // that moment.
  paintCapture(painter, *data_, isMask_, picture_);
}

CropFrameCaptureView* GetCropFrameUICapture(std::shared_ptr<const EditData> data, bool isMask, const QString& imagePath,
                                            QWidget* parent) {
  // The new widget is owned by parent through Qt's object tree when a parent is given; otherwise
  // the caller must delete it.
  return new CropFrameCaptureView(std::move(data), isMask, imagePath, parent);
}

}  // namespace crop_image
