#include "app/widgets/image_loader/asset_image.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include "app/l10n/asset_x.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace widgets {

namespace {

// The window's assets as read once, and its vector assets as drawn once per device size: assets do not
// change while the program runs, and parsing and drawing the placeholder again for every tile of a
// grid of thousands kept the UI thread busy on opening and on every scroll.
class AssetPictures {
 public:
  static constexpr qint64 kMaxRenderedBytes = 16LL * 1024 * 1024;

  static AssetPictures& current() { return base::WindowScope::current().slot<AssetPictures>(); }

  std::shared_ptr<QSvgRenderer> svg(const QString& file) {
    auto found = svgs_.find(file);
    if (found == svgs_.end()) {
      ++work_.parses;
      auto renderer = std::make_shared<QSvgRenderer>(file);
      if (!renderer->isValid()) renderer.reset();
      found = svgs_.emplace(file, std::move(renderer)).first;
    }
    return found->second;
  }
  QImage raster(const QString& file) {
    auto found = rasters_.find(file);
    if (found == rasters_.end()) found = rasters_.emplace(file, QImage(file)).first;
    return found->second;
  }
  // The whole vector picture drawn into `pixels` device pixels.
  QImage rendered(const QString& file, QSvgRenderer& svg, const QSize& pixels) {
    const QString key = QStringLiteral("%1|%2x%3").arg(file).arg(pixels.width()).arg(pixels.height());
    if (const QImage* hit = rendered_.object(key)) return *hit;
    ++work_.renders;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(QPointF(), QSizeF(pixels)));
    painter.end();
    rendered_.insert(key, new QImage(image), std::max<qint64>(1, image.sizeInBytes()));
    return image;
  }
  AssetImageWork work() const { return work_; }

 private:
  std::unordered_map<QString, std::shared_ptr<QSvgRenderer>> svgs_;
  std::unordered_map<QString, QImage> rasters_;
  QCache<QString, QImage> rendered_{kMaxRenderedBytes};
  AssetImageWork work_;
};

}  // namespace

AssetImageWork assetImageWork() { return AssetPictures::current().work(); }

AssetImage::AssetImage(QString assetPath, std::optional<QSizeF> size, ImageFit fit, QWidget* parent)
    : QWidget(parent), assetPath_(std::move(assetPath)), size_(size), fit_(fit) {
  setAttribute(Qt::WA_TranslucentBackground);
  file_ = AssetX::location(assetPath_);
  if (assetPath_.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    svg_ = AssetPictures::current().svg(file_);
  } else {
    raster_ = AssetPictures::current().raster(file_);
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
    // A vector picture is drawn whole into the part of its placement that shows, from the window's
    // drawing of it at this many device pixels, which stays sharp at any scale.
    painter.setClipRect(rects.target);
    const QSizeF natural = naturalSize();
    const double sx = rects.target.width() / rects.source.width();
    const double sy = rects.target.height() / rects.source.height();
    const QRectF whole(rects.target.left() - rects.source.left() * sx, rects.target.top() - rects.source.top() * sy,
                       natural.width() * sx, natural.height() * sy);
    const QSize pixels = (whole.size() * devicePixelRatioF()).toSize();
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > AssetPictures::kMaxRenderedBytes / 4) {
      svg_->render(&painter, whole);
      return;
    }
    painter.drawImage(whole, AssetPictures::current().rendered(file_, *svg_, pixels));
    return;
  }
  painter.drawImage(rects.target, raster_, rects.source);
}

}  // namespace widgets
