#include "app/widgets/image_loader/network_image_cache.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImageReader>

#include "app/widgets/image_loader/scaled_picture_loader.h"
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
    // A public picture, often on a CDN that sends it on to another host.
    isPublicFile = true;
  }
  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::GET; }
  QString path() const override { return address_; }

 private:
  QString address_;
};

// Free, so that it touches nothing that can go away while the answer is on its way.
QCoro::Task<std::optional<NetworkPicture>> downloadImage(QString url) {
  netx_wrapper::NetXHttpClient client;
  try {
    const auto response = co_await client.send<QByteArray>(std::make_shared<ImageRequest>(url));
    if (!response.data) co_return std::nullopt;
    // Only the header is read here: a picture of a few kilobytes can declare gigabytes of pixels.
    QByteArray bytes = *response.data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    if (!size.isValid() || size.isEmpty()) {
      LogX::w(QStringLiteral("network image %1 is no picture").arg(url));
    } else if (qint64(size.width()) * size.height() > PictureRequest::kMaxNetworkPixels) {
      LogX::w(QStringLiteral("network image %1 refused: %2 x %3 px").arg(url).arg(size.width()).arg(size.height()));
    } else {
      co_return NetworkPicture{bytes, size};
    }
  } catch (const netx_wrapper::NetXException& error) {
    LogX::w(QStringLiteral("network image %1 failed: %2").arg(url, error.message()));
  }
  co_return std::nullopt;
}

}  // namespace

NetworkImageCache::NetworkImageCache() : pictures_(kMaxBytes) {}

NetworkImageCache::~NetworkImageCache() = default;

NetworkImageCache& NetworkImageCache::current() { return base::WindowScope::current().slot<NetworkImageCache>(); }

std::optional<NetworkPicture> NetworkImageCache::find(const QString& url) {
  if (const NetworkPicture* picture = pictures_.object(url)) return *picture;
  return std::nullopt;
}

QCoro::Task<std::optional<NetworkPicture>> NetworkImageCache::load(QString url) {
  if (auto hit = find(url)) co_return hit;
  if (auto running = pending_.find(url); running != pending_.end()) {
    const std::shared_ptr<detail::PendingImageLoad> pending = running->second;
    if (!pending->isDone) co_await qCoro(pending.get(), &detail::PendingImageLoad::done);
    // A copy, named as such: QCoro's co_return moves from any non-const lvalue it is handed, and the
    // shared answer must stay whole for the waiters after this one.
    co_return std::optional<NetworkPicture>(pending->picture);
  }
  auto pending = std::make_shared<detail::PendingImageLoad>();
  pending_.emplace(url, pending);
  const base::LifetimeGuard alive = lifetime_.guard();
  std::optional<NetworkPicture> picture = co_await downloadImage(url);
  pending->isDone = true;
  pending->picture = picture;
  // The window (and its cache) may have closed meanwhile; the waiters still get the answer.
  if (alive) {
    pending_.erase(url);
    if (picture) pictures_.insert(url, new NetworkPicture(*picture), std::max<qint64>(1, picture->bytes.size()));
  }
  emit pending->done();
  co_return picture;
}

void NetworkImageCache::clear() { pictures_.clear(); }

}  // namespace widgets
