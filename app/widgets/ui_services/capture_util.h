#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QWidget>

// Renders a view that is not on screen into PNG bytes.
class CaptureUtil {
 public:
  static constexpr int kCaptureWaitMs = 300;

  // exportWidgetFrame at (round(width), round(height)), waiting kCaptureWaitMs.
  static QCoro::Task<std::optional<QByteArray>> captureImage(QWidget* view, double width, double height,
                                                             double pixelRatio);

  // Lays `view` out in a frame of `size` logical pixels (centred; it fills the frame unless its
  // maximum size is smaller), waits `waitMs` so that images inside it can arrive, then renders it at
  // pixelRatio. None when the view is gone by then or the PNG cannot be encoded.
  static QCoro::Task<std::optional<QByteArray>> exportWidgetFrame(QWidget* view, double pixelRatio, QSize size,
                                                                  int waitMs);
};
