#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/tool_windows/crop_image/crop_inputs.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"

namespace crop_image {

// The captures are sent to the engine as JPEG at one fixed quality: high enough that the mask's
// edge and the picture survive the encoding.
inline constexpr int kCaptureJpegQuality = 95;

// The width the engine works at for a frame of `outSize` output pixels: 512, 768 or 1024 by the
// longer side.
int targetResolution(QSizeF outSize);

// How a frame is captured and requested. The target scales the frame's width (a 500 x 1000 frame
// comes out 1024 x 2048); whichever way a narrow frame lies, its longer side stays within
// kMaxCaptureSideFactor times the target and its shorter side reaches kMinCaptureSidePx where that
// limit allows. A WebUI works in cells of kCaptureCellPx and answers a picture of whole cells, so both
// sides asked are whole cells (at least kMinCaptureSidePx): the capture is stretched by the few pixels
// that takes, and the placing script stretches the result back over the frame, which does not move.
inline constexpr double kMaxCaptureSideFactor = 2.0;
inline constexpr int kCaptureCellPx = 8;
inline constexpr int kMinCaptureSidePx = 64;
struct CapturePlan {
  int target = 0;
  // Capture pixels per UI unit before the sides are made whole cells.
  double ratio = 0;
  // The size of both captures, asked of the engine as the picture's width and height.
  QSize size;
  // Capture pixels per output pixel across, written as the configuration's "zoom".
  double zoom = 0;
};
// The plan for a frame of `outSize` output pixels that is `frameUISize` big in the editor; none for
// an empty frame.
std::optional<CapturePlan> planCapture(QSizeF outSize, QSizeF frameUISize);

// A captured extent in whole pixels: up when the fraction is 0.001 or more, down below, so that
// floating-point noise does not add a column of pixels from outside the frame.
int cutExtent(double unrounded);

// The frame's rectangle in a capture rendered at `ratio` pixels per UI unit.
QRect captureCutRect(const EditData& data, double ratio);
QRect captureCutRect(const CropGeometry& geometry, double ratio);

// The largest side a capture is drawn at: what a JPEG can hold.
inline constexpr int kMaxCaptureSidePx = 65500;

// Paints the editor area without decoration: the mask (picture black on white) or the canvas
// (the picture stretched over the image rectangle on grey), in editor coordinates. Only the part of
// the picture inside the painter's clip is drawn, so a picture far larger than the clip costs no more
// than the clip.
void paintCapture(QPainter& painter, const EditData& data, bool isMask, const QImage& picture);
void paintCapture(QPainter& painter, QSizeF area, const QRectF& image, bool isMask, const QImage& picture);

// The frame's part of the editor area rendered at `ratio`, straight at the size of the cut: what the
// whole area rendered at `ratio` would show in captureCutRect. Null when the cut is empty, larger than
// kMaxCaptureSidePx or cannot be allocated. Touches no widget, so it may run in a worker.
QImage renderFrameCapture(const CropGeometry& geometry, bool isMask, const QImage& picture, double ratio);
// The frame rendered over exactly `size` pixels, each axis scaled on its own. Null as above.
QImage renderFrameCapture(const CropGeometry& geometry, bool isMask, const QImage& picture, QSize size);

// What one capture needs, copied so that it can be made away from the UI thread.
struct CaptureJob {
  CropGeometry geometry;
  bool isMask = true;
  // The selection's picture, drawn on the canvas; the mask does not read it.
  QString picturePath;
  double ratio = 1;
  // When valid, the frame is rendered over exactly this size instead of its cut at `ratio`.
  QSize size;
};

// The picture read at no more than the size the capture shows it (an unreadable file gives a null
// picture, which leaves the picture's place empty), then renderFrameCapture. Runs in a worker thread;
// none when the rendering failed.
QCoro::Task<std::optional<QImage>> captureFrame(CaptureJob job);

// Writes `image` as JPEG at kCaptureJpegQuality; false when it could not be written.
bool writeCaptureJpeg(const QImage& image, const QString& path);
// writeCaptureJpeg in a worker thread: a large frame takes longer to encode than a UI step may last.
QCoro::Task<bool> writeCaptureJpegInBackground(QImage image, QString path);

// The off-screen view of the mask (isMask) or of the canvas picture: a box of the editor area's
// size with the picture's rectangle on it.
class CropFrameCaptureView : public QWidget {
  Q_OBJECT
 public:
  CropFrameCaptureView(std::shared_ptr<const EditData> data, bool isMask, QImage picture, QWidget* parent = nullptr);
  // Reads the picture from `imagePath`; an unreadable file leaves the picture's place empty.
  CropFrameCaptureView(std::shared_ptr<const EditData> data, bool isMask, const QString& imagePath,
                       QWidget* parent = nullptr);

  bool isMask() const { return isMask_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const EditData> data_;
  bool isMask_;
  QImage picture_;
};

// The capture view of the mask (isMask) or of the canvas picture for the window's model.
CropFrameCaptureView* GetCropFrameUICapture(std::shared_ptr<const EditData> data, bool isMask, const QString& imagePath,
                                            QWidget* parent = nullptr);

}  // namespace crop_image
