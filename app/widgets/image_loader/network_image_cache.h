#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>

#include "foundation/base/async.h"

namespace widgets {

// A downloaded picture as it came: its bytes and the size its header declares. Views decode it at the
// size they show it (the window's scaled picture cache keeps that), so the whole picture is never held.
struct NetworkPicture {
  QByteArray bytes;
  QSize size;
};

namespace detail {
// One download that several views wait for.
class PendingImageLoad : public QObject {
  Q_OBJECT
 public:
  bool isDone = false;
  std::optional<NetworkPicture> picture;
 signals:
  void done();
};
}  // namespace detail

// The window's memory of network pictures: every view of one address shares one download and, once it
// arrived, its bytes. Downloads go through the window's one network manager.
class NetworkImageCache {
 public:
  // As many downloaded bytes as a window keeps before it forgets the least recently used.
  static constexpr qint64 kMaxBytes = 32LL * 1024 * 1024;
  static constexpr int kReceiveTimeoutMs = 30000;

  NetworkImageCache();
  ~NetworkImageCache();

  // The current window's cache.
  static NetworkImageCache& current();

  // The picture when it is in memory.
  std::optional<NetworkPicture> find(const QString& url);
  // The picture of `url`: from memory, from a download already under way, or downloaded now. None when
  // the address cannot be loaded, its answer is no picture or declares more than
  // PictureRequest::kMaxNetworkPixels; never throws for that.
  QCoro::Task<std::optional<NetworkPicture>> load(QString url);

  void clear();

 private:
  QCache<QString, NetworkPicture> pictures_;
  std::unordered_map<QString, std::shared_ptr<detail::PendingImageLoad>> pending_;
  base::Lifetime lifetime_;
};

}  // namespace widgets
