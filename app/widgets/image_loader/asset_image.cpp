#include "app/widgets/image_loader/asset_image.h"

#include <cmath>

#include <QPainter>
#include <QSvgRenderer>

#include "app/l10n/asset_x.h"
#include "foundation/log_wrapper/log_x.h"

namespace widgets {

AssetImage::AssetImage(QString assetPath, std::optional<QSizeF> size, ImageFit fit, QWidget* parent)
    : QWidget(parent), assetPath_(std::move(assetPath)), size_(size), fit_(fit) {
  setAttribute(Qt::WA_TranslucentBackground);
  const QString file = AssetX::location(assetPath_);
  if (assetPath_.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    svg_ = std::make_unique<QSvgRenderer>(file);
    if (!svg_->isValid()) svg_.reset();
  } else {
    raster_.load(file);
  }
  if (!isLoaded() && !assetPath_.isEmpty()) LogX::w(QStringLiteral("image asset %1 cannot be read").arg(assetPath_));
  if (size_) {
    setFixedSize(static_cast<int>(std::lround(size_->width())), static_cast<int>(std::lround(size_->height())));
  } else {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
}

AssetImage::~AssetImage() = default;

bool AssetImage::isLoaded() const { return svg_ || !raster_.isNull(); }

QSizeF AssetImage::naturalSize() const {
  if (svg_) return svg_->defaultSize();
  if (!raster_.isNull()) return QSizeF(raster_.size()) / raster_.devicePixelRatio();
  return {};
}

QSize AssetImage::sizeHint() const {
  if (size_) return size();
  return naturalSize().toSize();
}

void AssetImage::paintEvent(QPaintEvent*) {
  if (!isLoaded()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const FittedRects rects = fitRects(fit_, naturalSize(), QRectF(rect()));
  if (rects.target.isEmpty()) return;
  if (svg_) {
    // A vector picture is drawn whole into the part of its placement that shows.
    painter.setClipRect(rects.target);
    const QSizeF natural = naturalSize();
    const double sx = rects.target.width() / rects.source.width();
    const double sy = rects.target.height() / rects.source.height();
    const QRectF whole(rects.target.left() - rects.source.left() * sx, rects.target.top() - rects.source.top() * sy,
                       natural.width() * sx, natural.height() * sy);
    svg_->render(&painter, whole);
    return;
  }
  painter.drawImage(rects.target, raster_, rects.source);
}

}  // namespace widgets
