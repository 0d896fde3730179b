/*
 * Renders an off-screen widget into PNG bytes. captureImage rounds its double sizes and passes
 * them to exportWidgetFrame, which sizes and lays out the view, waits, then paints it into an
 * image at the requested pixel ratio. A QPointer guards the view across the wait. The view's
 * layout direction is forced left to right for the render and restored afterwards, on success and
 * on a failed image alike.
 */
#include "app/widgets/ui_services/capture_util.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
// Falls back to 1 without a primary screen; the value only feeds the log line.
double windowPixelRatio() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

// The frame gives the view loose room: it may be smaller than the frame, never larger.
QSize viewSizeIn(const QWidget& view, QSize frame) {
  // Example: frame 800x600, view maximum 500x10000, minimum 100x100 gives 500x600. The last
  // boundedTo stops a minimum larger than the frame from growing the view past it.
  return frame.boundedTo(view.maximumSize()).expandedTo(view.minimumSize()).boundedTo(frame);
}
}  // namespace

QCoro::Task<std::optional<QByteArray>> CaptureUtil::captureImage(QWidget* view, double width, double height,
                                                                 double pixelRatio) {
  // lround rounds halves away from zero, so 399.5 becomes 400.
  const QSize size(int(std::lround(width)), int(std::lround(height)));
  co_return co_await exportWidgetFrame(view, pixelRatio, size, kCaptureWaitMs);
}

QCoro::Task<std::optional<QByteArray>> CaptureUtil::exportWidgetFrame(QWidget* view, double pixelRatio, QSize size,
                                                                      int waitMs) {
  LogX::d(QStringLiteral("ratio is : %1 %2").arg(base::dartNumText(pixelRatio), base::dartNumText(windowPixelRatio())));
  QPointer<QWidget> guard(view);
  // The negated comparison also rejects a NaN ratio, which fails every comparison.
  if (!guard || size.isEmpty() || !(pixelRatio > 0) || !std::isfinite(pixelRatio)) co_return std::nullopt;

  const Qt::LayoutDirection previousDirection = view->layoutDirection();
  view->setLayoutDirection(Qt::LeftToRight);
  view->resize(viewSizeIn(*view, size));
  view->ensurePolished();
  if (view->layout()) view->layout()->activate();

  co_await base::delay(waitMs);
  // The view may have been deleted during the wait.
  if (!guard) co_return std::nullopt;

  const QSize logical = view->size();
  // Ceil covers a partial last pixel: 101 logical pixels at ratio 1.5 is 151.5, so 152.
  QImage image(int(std::ceil(logical.width() * pixelRatio)), int(std::ceil(logical.height() * pixelRatio)),
               QImage::Format_ARGB32_Premultiplied);
  std::optional<QByteArray> png;
  if (!image.isNull()) {
    image.fill(Qt::transparent);
    // Layout runs again because content may have changed during the wait.
    if (view->layout()) view->layout()->activate();
    if (pixelRatio >= 1) {
      image.setDevicePixelRatio(pixelRatio);
      view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    } else {
      // Painters ignore a device pixel ratio under 1, so a smaller rendering scales explicitly.
      QPainter painter(&image);
      painter.scale(pixelRatio, pixelRatio);
      view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // On an encoding failure png stays empty and the caller gets none.
    if (image.save(&buffer, "PNG")) png = std::move(bytes);
  }
  view->setLayoutDirection(previousDirection);
  co_return png;
}
