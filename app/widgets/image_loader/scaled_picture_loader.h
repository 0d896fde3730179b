#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include "app/widgets/image_loader/image_fit.h"
#include "foundation/base/async.h"

class QIODevice;
class QThreadPool;

namespace widgets {

// How one picture is decoded: at which size, which part of it is kept, and how large a picture may be.
struct PictureRequest {
  // What the reader scales the whole picture to, given the size its header declares. An invalid size
  // keeps the picture's own size.
  std::function<QSize(const QSize& source)> scaledSize;
  // The part of the scaled picture that is kept; null keeps all of it.
  std::function<QRect(const QSize& source, const QSize& scaled)> keep;
  // A picture whose header declares more pixels is refused before any of it is decoded.
  qint64 maxSourcePixels = kMaxSourcePixels;
  // A key that tells requests with the same outcome apart from others (size, fit, part).
  QString key;
  // The picture shows now: it is decoded before those queued for views out of sight.
  bool isInView = false;

  // Pictures from outside (style pictures, previews) are refused beyond this.
  static constexpr qint64 kMaxNetworkPixels = 4096LL * 4096;
  // Our own results: a reader that scales while it decodes never holds the whole picture.
  static constexpr qint64 kMaxSourcePixels = 16384LL * 16384;

  // The picture as drawn by `fit` into a box of `devicePixels`, never larger than the picture itself.
  static PictureRequest fitting(ImageFit fit, const QSize& devicePixels, qint64 maxSourcePixels = kMaxSourcePixels);
};

// Decodes on the calling thread, reading the header first: none for no picture, a picture beyond the
// request's budget, or a failed read. Workers run this; the UI thread awaits the tasks below.
std::optional<QImage> decodeScaledPicture(QIODevice& device, const PictureRequest& request);
std::optional<QImage> decodeScaledPicture(const QString& path, const PictureRequest& request);

// The workers the decodes below run on. Not Qt's global pool: the painter spreads large fills and
// scales over that one and waits for them on the UI thread, so a queue of decodes there would hold
// up every paint until the pictures are done. Few workers, below the UI thread's priority, so that a
// page full of pictures never keeps the UI thread waiting for a core.
QThreadPool& pictureDecodePool();
// How many workers that pool has on a machine of `cores` cores.
int pictureDecodeThreads(int cores);
// How much nicer than the UI thread a decode worker runs (where the system lets a thread be niced).
inline constexpr int kPictureDecodeNice = 10;

// The same on the picture decode pool, resumed on the calling thread.
QCoro::Task<std::optional<QImage>> decodeScaledFile(QString path, PictureRequest request);
QCoro::Task<std::optional<QImage>> decodeScaledBytes(QByteArray bytes, PictureRequest request);

namespace detail {
// One decode that several views wait for.
class PendingPicture : public QObject {
  Q_OBJECT
 public:
  bool isDone = false;
  std::optional<QImage> image;
 signals:
  void done();
};
}  // namespace detail

// The window's memory of scaled pictures: one decode per picture, size and part, shared by every view
// that shows it and kept across rebuilds, so a strip built again finds its pictures decoded.
class ScaledPictureCache {
 public:
  static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

  ScaledPictureCache();
  ~ScaledPictureCache();

  static ScaledPictureCache& current();

  // A file's key names its last change too, so a picture written again is decoded again.
  static QString fileKey(const QString& path, const PictureRequest& request);
  static QString bytesKey(const QString& source, const PictureRequest& request);

  std::optional<QImage> find(const QString& key);
  QCoro::Task<std::optional<QImage>> loadFile(QString path, PictureRequest request);
  // `source` names the bytes (their address); it and the request make the key.
  QCoro::Task<std::optional<QImage>> loadBytes(QString source, QByteArray bytes, PictureRequest request);

  void clear();

 private:
  QCoro::Task<std::optional<QImage>> load(QString key, std::optional<QString> path, QByteArray bytes,
                                          PictureRequest request);

  QCache<QString, QImage> images_;
  std::unordered_map<QString, std::shared_ptr<detail::PendingPicture>> pending_;
  base::Lifetime lifetime_;
};

}  // namespace widgets
