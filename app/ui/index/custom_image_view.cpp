#include "app/ui/index/custom_image_view.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include "foundation/log_wrapper/log_x.h"

namespace {

double configNumberAt(const std::vector<double>& values, std::size_t index) {
  if (index >= values.size() || !std::isfinite(values[index])) return 0;
  return values[index];
}

}  // namespace

CustomImageView::CustomImageView(QString path, QRectF sourceRect, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), sourceRect_(sourceRect) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  load();
}

QRectF CustomImageView::sourceRectOf(const PSConfig& config) {
  return QRectF(configNumberAt(config.pos_ui, 0), configNumberAt(config.pos_ui, 1),
                configNumberAt(config.pos_ui_size, 0), configNumberAt(config.pos_ui_size, 1));
}

QRectF CustomImageView::destinationRect(const QRectF& sourceRect, const QSizeF& area) {
  const double rw = sourceRect.width();
  const double rh = sourceRect.height();
  // A selection without area has nothing to show; scaling by it would divide by zero.
  if (!(rw > 0) || !(rh > 0) || area.isEmpty()) return {};
  const double scale = std::min(area.width() / rw, area.height() / rh);
  const QSizeF size(rw * scale, rh * scale);
  return QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

void CustomImageView::setSource(const QString& path, const QRectF& sourceRect) {
  const bool newPicture = path != path_;
  path_ = path;
  sourceRect_ = sourceRect;
  if (newPicture) load();
  update();
}

void CustomImageView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void CustomImageView::load() {
  picture_.reset();
  QFile file(path_);
  QImage image;
  if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(file.readAll())) {
    LogX::w(QStringLiteral("result picture cannot be shown: ") + path_);
    return;
  }
  picture_ = std::move(image);
}

void CustomImageView::paintEvent(QPaintEvent*) {
  if (!picture_) return;
  const QRectF destination = destinationRect(sourceRect_, size());
  if (destination.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
  if (cornerRadius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
  }
  painter.drawImage(destination, *picture_, sourceRect_);
}
