#pragma once

#include <memory>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/multi_window/crop_image/editor/edit_data.h"

namespace crop_image {

// The captures are sent to the engine as JPEG at one fixed quality: high enough that the mask's
// edge and the picture survive the encoding.
inline constexpr int kCaptureJpegQuality = 95;

// The width the engine works at for a frame of `outSize` output pixels: 512, 768 or 1024 by the
// longer side.
int targetResolution(QSizeF outSize);

// A captured extent in whole pixels: up when the fraction is 0.001 or more, down below, so that
// floating-point noise does not add a column of pixels from outside the frame.
int cutExtent(double unrounded);

// The frame's rectangle in a capture rendered at `ratio` pixels per UI unit.
QRect captureCutRect(const EditData& data, double ratio);

// Paints the editor area without decoration: the mask (picture black on white) or the canvas
// (the picture stretched over the image rectangle on grey), in editor coordinates.
void paintCapture(QPainter& painter, const EditData& data, bool isMask, const QImage& picture);

// The whole editor area rendered off screen at `ratio`, as the capture view renders it.
QImage renderCapture(const EditData& data, bool isMask, const QImage& picture, double ratio);

// The frame cut out of a capture rendered at `ratio`.
QImage cutFrame(const QImage& rendering, const EditData& data, double ratio);

// Writes `image` as JPEG at kCaptureJpegQuality; false when it could not be written.
bool writeCaptureJpeg(const QImage& image, const QString& path);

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

}  // namespace crop_image
