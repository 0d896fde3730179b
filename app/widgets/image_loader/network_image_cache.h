#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>

#include "foundation/base/async.h"

namespace widgets {

namespace detail {
// One download that several views wait for.
class PendingImageLoad : public QObject {
  Q_OBJECT
 public:
  bool isDone = false;
  std::optional<QImage> image;
 signals:
  void done();
};
}  // namespace detail

// The window's memory of network pictures: every view of one address shares one download and,
// once it arrived, the decoded picture. Downloads go through the window's one network manager.
class NetworkImageCache {
 public:
  // As much decoded picture as a window keeps before it forgets the least recently used.
  static constexpr qint64 kMaxBytes = 100LL * 1024 * 1024;
  static constexpr int kReceiveTimeoutMs = 30000;

  NetworkImageCache();
  ~NetworkImageCache();

  // The current window's cache.
  static NetworkImageCache& current();

  // The picture when it is in memory.
  std::optional<QImage> find(const QString& url);
  // The picture of `url`: from memory, from a download already under way, or downloaded now.
  // None when the address cannot be loaded or its answer is no picture; never throws for that.
  QCoro::Task<std::optional<QImage>> load(QString url);

  void clear();

 private:
  QCache<QString, QImage> images_;
  std::unordered_map<QString, std::shared_ptr<detail::PendingImageLoad>> pending_;
  base::Lifetime lifetime_;
};

}  // namespace widgets
