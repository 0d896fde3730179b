#include "app/widgets/image_loader/network_image_cache.h"

#include <QCoroSignal>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/netx_wrapper/netx_http_client.h"

namespace widgets {

namespace {

class ImageRequest : public netx_wrapper::NetXAbsRequest {
 public:
  explicit ImageRequest(QString address) : address_(std::move(address)) {
    isAbsoluteUrl = true;
    isCommonParams = false;
    // A picture's bytes are no use in the log.
    isLogResponse = false;
    receiveTimeoutMs = NetworkImageCache::kReceiveTimeoutMs;
  }
  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::GET; }
  QString path() const override { return address_; }

 private:
  QString address_;
};

// Free, so that it touches nothing that can go away while the answer is on its way.
QCoro::Task<std::optional<QImage>> downloadImage(QString url) {
  netx_wrapper::NetXHttpClient client;
  try {
    const auto response = co_await client.send<QByteArray>(std::make_shared<ImageRequest>(url));
    QImage image;
    if (response.data && image.loadFromData(*response.data)) co_return image;
    LogX::w(QStringLiteral("network image %1 is no picture").arg(url));
  } catch (const netx_wrapper::NetXException& error) {
    LogX::w(QStringLiteral("network image %1 failed: %2").arg(url, error.message()));
  }
  co_return std::nullopt;
}

qint64 bytesOf(const QImage& image) { return std::max<qint64>(1, image.sizeInBytes()); }

}  // namespace

NetworkImageCache::NetworkImageCache() : images_(kMaxBytes) {}

NetworkImageCache::~NetworkImageCache() = default;

NetworkImageCache& NetworkImageCache::current() { return base::WindowScope::current().slot<NetworkImageCache>(); }

std::optional<QImage> NetworkImageCache::find(const QString& url) {
  if (const QImage* image = images_.object(url)) return *image;
  return std::nullopt;
}

QCoro::Task<std::optional<QImage>> NetworkImageCache::load(QString url) {
  if (auto hit = find(url)) co_return hit;
  if (auto running = pending_.find(url); running != pending_.end()) {
    const std::shared_ptr<detail::PendingImageLoad> pending = running->second;
    if (!pending->isDone) co_await qCoro(pending.get(), &detail::PendingImageLoad::done);
    co_return pending->image;
  }
  auto pending = std::make_shared<detail::PendingImageLoad>();
  pending_.emplace(url, pending);
  const base::LifetimeGuard alive = lifetime_.guard();
  std::optional<QImage> image = co_await downloadImage(url);
  pending->isDone = true;
  pending->image = image;
  // The window (and its cache) may have closed meanwhile; the waiters still get the answer.
  if (alive) {
    pending_.erase(url);
    if (image) images_.insert(url, new QImage(*image), bytesOf(*image));
  }
  emit pending->done();
  co_return image;
}

void NetworkImageCache::clear() { images_.clear(); }

}  // namespace widgets
