#include "app/widgets/image_loader/image_box.h"

#include <cmath>

#include <QPainter>
#include <QVBoxLayout>

#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/network_image_cache.h"

namespace widgets {

ImageBox::ImageBox(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (options_.width) setFixedWidth(static_cast<int>(std::lround(*options_.width)));
  if (options_.height) setFixedHeight(static_cast<int>(std::lround(*options_.height)));
  if (!options_.placeholderAsset.isEmpty()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new AssetImage(options_.placeholderAsset);
    // The placeholder fills the box, as the picture that replaces it does, at every scale: at its own
    // size it was squeezed in small tiles and left a margin in large ones.
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(placeholder_);
  }
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    opacity_ = value.toDouble();
    update();
  });
}

AssetImage* ImageBox::placeholder() const {
  return placeholder_ && phase_ != Phase::loaded ? placeholder_.data() : nullptr;
}

void ImageBox::showImage(const QImage& image, bool fade) {
  image_ = image;
  if (placeholder_) placeholder_->hide();
  if (fade && options_.fadeInMs > 0) {
    opacity_ = 0;
    fade_.setDuration(options_.fadeInMs);
    fade_.start();
  } else {
    opacity_ = 1;
  }
  setPhase(Phase::loaded);
  updateGeometry();
  update();
}

void ImageBox::showFailure() {
  image_ = QImage();
  if (placeholder_) placeholder_->show();
  setPhase(Phase::failed);
  update();
}

QCoro::Task<void> ImageBox::loadNetwork(QString url) {
  auto& cache = NetworkImageCache::current();
  if (auto hit = cache.find(url)) {
    showImage(*hit, false);
    co_return;
  }
  QPointer<ImageBox> self(this);
  const std::optional<QImage> image = co_await cache.load(url);
  if (!self) co_return;
  image ? showImage(*image, true) : showFailure();
}

QSize ImageBox::sizeHint() const {
  QSizeF natural;
  if (phase_ == Phase::loaded) {
    natural = image_.size();
  } else if (placeholder_) {
    natural = placeholder_->sizeHint();
  }
  if (options_.width) natural.setWidth(*options_.width);
  if (options_.height) natural.setHeight(*options_.height);
  return natural.toSize();
}

void ImageBox::setPhase(Phase phase) {
  if (phase == phase_) return;
  phase_ = phase;
  emit phaseChanged(phase_);
}

void ImageBox::paintEvent(QPaintEvent*) {
  if (phase_ != Phase::loaded || image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(opacity_);
  const FittedRects rects = fitRects(options_.fit, image_.size(), QRectF(rect()));
  if (!rects.target.isEmpty()) painter.drawImage(rects.target, image_, rects.source);
}

}  // namespace widgets
