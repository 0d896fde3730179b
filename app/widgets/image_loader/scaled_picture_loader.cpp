#include "app/widgets/image_loader/scaled_picture_loader.h"

#include <algorithm>
#include <cmath>

#include <QtConcurrent/qtconcurrenttask.h>
#include <QBuffer>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace widgets {

namespace {

qint64 pixelsOf(const QSize& size) { return qint64(size.width()) * size.height(); }

}  // namespace

PictureRequest PictureRequest::fitting(ImageFit fit, const QSize& devicePixels, qint64 maxSourcePixels) {
  PictureRequest request;
  request.maxSourcePixels = maxSourcePixels;
  request.key = QStringLiteral("fit%1:%2x%3").arg(int(fit)).arg(devicePixels.width()).arg(devicePixels.height());
  request.scaledSize = [fit, devicePixels](const QSize& source) -> QSize {
    const FittedRects rects = fitRects(fit, QSizeF(source), QRectF(QPointF(), QSizeF(devicePixels)));
    if (rects.source.isEmpty()) return {};
    // The scale the fit draws at; decoding finer than the picture itself gains nothing.
    const double sx = std::min(1.0, rects.target.width() / rects.source.width());
    const double sy = std::min(1.0, rects.target.height() / rects.source.height());
    return QSize(std::max(1, int(std::ceil(source.width() * sx))), std::max(1, int(std::ceil(source.height() * sy))));
  };
  return request;
}

std::optional<QImage> decodeScaledPicture(QIODevice& device, const PictureRequest& request) {
  QImageReader reader(&device);
  // Pictures taken with a turned camera show upright, as everywhere else.
  reader.setAutoTransform(true);
  const QSize source = reader.size();
  if (!source.isValid() || source.isEmpty()) return std::nullopt;
  if (pixelsOf(source) > request.maxSourcePixels) {
    LogX::w(
        QStringLiteral("picture of %1 x %2 px refused: beyond the budget").arg(source.width()).arg(source.height()));
    return std::nullopt;
  }
  QSize scaled = request.scaledSize ? request.scaledSize(source) : QSize();
  if (scaled.isValid() && !scaled.isEmpty() && scaled != source) reader.setScaledSize(scaled);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  if (request.keep) {
    const QRect part = request.keep(source, image.size()).intersected(image.rect());
    if (part.isEmpty()) return std::nullopt;
    if (part != image.rect()) image = image.copy(part);
  }
  return image;
}

std::optional<QImage> decodeScaledPicture(const QString& path, const PictureRequest& request) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return decodeScaledPicture(file, request);
}

int pictureDecodeThreads(int cores) { return std::clamp(cores / 4, 1, 2); }

namespace {

class PictureDecodeWorkers : public QThreadPool {
 public:
  PictureDecodeWorkers() {
    // A core per other thread of ours at the UI thread's priority took every core of a loaded
    // machine: the UI thread then waited longer for a core than it worked. Pictures arriving a little
    // later is the better trade.
    setMaxThreadCount(pictureDecodeThreads(QThread::idealThreadCount()));
    setThreadPriority(QThread::LowPriority);
  }
};

// Linux keeps ordinary threads at one priority whatever Qt asks for; a niced thread does step back.
void lowerDecodeWorker() {
#ifdef Q_OS_LINUX
  thread_local bool isLowered = false;
  if (isLowered) return;
  isLowered = true;
  const auto self = static_cast<id_t>(::syscall(SYS_gettid));
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (now < kPictureDecodeNice) ::setpriority(PRIO_PROCESS, self, kPictureDecodeNice);
#endif
}

}  // namespace

QThreadPool& pictureDecodePool() {
  // Destroyed at exit once the decodes under way have ended, as Qt's own pool is.
  static PictureDecodeWorkers pool;
  return pool;
}

namespace {

std::optional<QImage> decodeBytesJob(QByteArray bytes, PictureRequest request) {
  lowerDecodeWorker();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return decodeScaledPicture(buffer, request);
}

std::optional<QImage> decodeFileJob(QString path, PictureRequest request) {
  lowerDecodeWorker();
  return decodeScaledPicture(path, request);
}

// The future is held in a named variable: a temporary inside the awaited expression is destroyed
// twice by g++ 12's coroutines.
QFuture<std::optional<QImage>> startDecode(const std::optional<QString>& path, const QByteArray& bytes,
                                           const PictureRequest& request) {
  const int priority = request.isInView ? 1 : 0;
  if (path) {
    return QtConcurrent::task(&decodeFileJob)
        .withArguments(*path, request)
        .onThreadPool(pictureDecodePool())
        .withPriority(priority)
        .spawn();
  }
  return QtConcurrent::task(&decodeBytesJob)
      .withArguments(bytes, request)
      .onThreadPool(pictureDecodePool())
      .withPriority(priority)
      .spawn();
}

}  // namespace

QCoro::Task<std::optional<QImage>> decodeScaledFile(QString path, PictureRequest request) {
  QFuture<std::optional<QImage>> future = startDecode(path, {}, request);
  std::optional<QImage> image = co_await future;
  co_return image;
}

QCoro::Task<std::optional<QImage>> decodeScaledBytes(QByteArray bytes, PictureRequest request) {
  QFuture<std::optional<QImage>> future = startDecode(std::nullopt, bytes, request);
  std::optional<QImage> image = co_await future;
  co_return image;
}

ScaledPictureCache::ScaledPictureCache() : images_(kMaxBytes) {}

ScaledPictureCache::~ScaledPictureCache() = default;

ScaledPictureCache& ScaledPictureCache::current() { return base::WindowScope::current().slot<ScaledPictureCache>(); }

QString ScaledPictureCache::fileKey(const QString& path, const PictureRequest& request) {
  const QFileInfo info(path);
  return QStringLiteral("file:%1|%2|%3|%4")
      .arg(path)
      .arg(info.lastModified().toMSecsSinceEpoch())
      .arg(info.size())
      .arg(request.key);
}

QString ScaledPictureCache::bytesKey(const QString& source, const PictureRequest& request) {
  return QStringLiteral("bytes:%1|%2").arg(source, request.key);
}

std::optional<QImage> ScaledPictureCache::find(const QString& key) {
  if (const QImage* image = images_.object(key)) return *image;
  return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ScaledPictureCache::loadFile(QString path, PictureRequest request) {
  const QString key = fileKey(path, request);
  std::optional<QImage> image = co_await load(key, path, QByteArray(), request);
  co_return image;
}

QCoro::Task<std::optional<QImage>> ScaledPictureCache::loadBytes(QString source, QByteArray bytes,
                                                                 PictureRequest request) {
  const QString key = bytesKey(source, request);
  std::optional<QImage> image = co_await load(key, std::nullopt, bytes, request);
  co_return image;
}

QCoro::Task<std::optional<QImage>> ScaledPictureCache::load(QString key, std::optional<QString> path, QByteArray bytes,
                                                            PictureRequest request) {
  if (auto hit = find(key)) co_return hit;
  if (auto running = pending_.find(key); running != pending_.end()) {
    const std::shared_ptr<detail::PendingPicture> pending = running->second;
    if (!pending->isDone) co_await qCoro(pending.get(), &detail::PendingPicture::done);
    // A copy, named as such: QCoro's co_return moves from any non-const lvalue it is handed, and the
    // shared answer must stay whole for the waiters after this one.
    co_return std::optional<QImage>(pending->image);
  }
  auto pending = std::make_shared<detail::PendingPicture>();
  pending_.emplace(key, pending);
  const base::LifetimeGuard alive = lifetime_.guard();
  QFuture<std::optional<QImage>> future = startDecode(path, bytes, request);
  std::optional<QImage> image = co_await future;
  pending->isDone = true;
  pending->image = image;
  // The window (and its cache) may have closed meanwhile; the waiters still get the answer.
  if (alive) {
    pending_.erase(key);
    if (image) images_.insert(key, new QImage(*image), std::max<qint64>(1, image->sizeInBytes()));
  }
  emit pending->done();
  co_return image;
}

void ScaledPictureCache::clear() { images_.clear(); }

}  // namespace widgets
