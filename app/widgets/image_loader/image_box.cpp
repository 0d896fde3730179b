#include "app/widgets/image_loader/image_box.h"

#include <cmath>

#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>

#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/network_image_cache.h"
#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "foundation/log_wrapper/log_x.h"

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
  if (source_ == Source::none) sourceSize_ = image.size();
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
  source_ = Source::network;
  address_ = url;
  requestedPixels_ = QSize();
  setPhase(Phase::loading);
  // Shown before at this size: at once, without a fade.
  if (const QSize pixels = devicePixels(); !pixels.isEmpty()) {
    if (auto hit = ScaledPictureCache::current().find(ScaledPictureCache::bytesKey(url, request(pixels)))) {
      if (auto picture = cache.find(url)) {
        bytes_ = picture->bytes;
        sourceSize_ = picture->size;
        requestedPixels_ = pixels;
        showImage(*hit, false);
        co_return;
      }
    }
  }
  const bool downloaded = cache.find(url).has_value();
  QPointer<ImageBox> self(this);
  const std::optional<NetworkPicture> picture = co_await cache.load(url);
  if (!self || address_ != url) co_return;
  if (!picture) {
    showFailure();
    co_return;
  }
  bytes_ = picture->bytes;
  sourceSize_ = picture->size;
  fadeNext_ = !downloaded;
  updateGeometry();
  requestPicture();
}

void ImageBox::loadFile(const QString& path) {
  source_ = Source::file;
  address_ = path;
  requestedPixels_ = QSize();
  setPhase(Phase::loading);
  // The header alone says whether there is a picture and how large it is.
  const QSize size = QImageReader(path).size();
  if (!size.isValid() || size.isEmpty()) {
    LogX::w(QStringLiteral("image file %1 cannot be read").arg(path));
    showFailure();
    return;
  }
  sourceSize_ = size;
  fadeNext_ = false;
  updateGeometry();
  requestPicture();
}

QSize ImageBox::devicePixels() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

PictureRequest ImageBox::request(const QSize& devicePixels) const {
  return PictureRequest::fitting(
      options_.fit, devicePixels,
      source_ == Source::network ? PictureRequest::kMaxNetworkPixels : PictureRequest::kMaxSourcePixels);
}

void ImageBox::requestPicture() {
  if (source_ == Source::none || sourceSize_.isEmpty() || phase_ == Phase::failed) return;
  const QSize pixels = devicePixels();
  if (pixels.isEmpty() || pixels == requestedPixels_) return;
  requestedPixels_ = pixels;
  const PictureRequest wanted = request(pixels);
  auto& cache = ScaledPictureCache::current();
  const QString key = source_ == Source::file ? ScaledPictureCache::fileKey(address_, wanted)
                                              : ScaledPictureCache::bytesKey(address_, wanted);
  if (auto hit = cache.find(key)) {
    showImage(*hit, std::exchange(fadeNext_, false));
    return;
  }
  base::launch(decodeFor(pixels), QStringLiteral("decoding a picture"));
}

QCoro::Task<void> ImageBox::decodeFor(QSize devicePixels) {
  QPointer<ImageBox> self(this);
  const QString address = address_;
  PictureRequest wanted = request(devicePixels);
  // A strip or grid builds boxes beyond its viewport too; the ones the designer sees go first.
  wanted.isInView = isVisible() && !visibleRegion().isEmpty();
  auto& cache = ScaledPictureCache::current();
  // Each task is named and awaited on its own: g++ 12 destroys the result of a co_await inside a
  // conditional expression twice, which freed the picture twice in optimised builds.
  std::optional<QImage> image;
  if (source_ == Source::file) {
    QCoro::Task<std::optional<QImage>> loading = cache.loadFile(address, wanted);
    image = co_await std::move(loading);
  } else {
    QCoro::Task<std::optional<QImage>> loading = cache.loadBytes(address, bytes_, wanted);
    image = co_await std::move(loading);
  }
  // A newer source or size has taken over meanwhile.
  if (!self || address_ != address || requestedPixels_ != devicePixels) co_return;
  if (!image) {
    showFailure();
    co_return;
  }
  showImage(*image, std::exchange(fadeNext_, false));
}

void ImageBox::resizeEvent(QResizeEvent*) { requestPicture(); }

QSize ImageBox::sizeHint() const {
  QSizeF natural;
  // A file's header gives the picture's own size before any of it is decoded.
  if (sourceSize_.isValid() && phase_ != Phase::failed) {
    natural = sourceSize_;
  } else if (phase_ == Phase::loaded) {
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
  // A box drawn before it was shown (a grab) has its size only now.
  requestPicture();
  if (phase_ != Phase::loaded || image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(opacity_);
  const FittedRects rects = fitRects(options_.fit, image_.size(), QRectF(rect()));
  if (!rects.target.isEmpty()) painter.drawImage(rects.target, image_, rects.source);
}

}  // namespace widgets
