#include <gtest/gtest.h>

#include <atomic>

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include "foundation/base/async.h"
#include "foundation/base/worker_task.h"

namespace {

// Paints the way a tile of a picture page does: a translucent picture tall enough that Qt's painter
// splits the fill over its global pool and waits for the pieces.
void paintTile() {
  QImage target(256, 256, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::white);
  QImage picture(256, 256, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(10, 120, 200, 128));
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(0.5);
  // A cover fit crops the picture a little: the source rectangle is not the whole picture.
  painter.drawImage(QRectF(0, 0, 250, 256), picture, QRectF(3, 0, 250, 256));
}

// Qt's global pool shrunk to one thread, as a page of pictures keeps it busy, and given back after.
class OneGlobalThread {
 public:
  OneGlobalThread() : saved_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
  }
  ~OneGlobalThread() { QThreadPool::globalInstance()->setMaxThreadCount(saved_); }

 private:
  int saved_;
};

}  // namespace

// Long work of ours (joining a large answer, rendering a capture) must leave Qt's global pool to the
// painter: a paint on the UI thread then ends while that work still runs.
TEST(WorkerPool, LongWorkLeavesThePainterItsThreads) {
  const OneGlobalThread oneThread;
  QSemaphore started;
  QSemaphore release;
  std::atomic<bool> ended = false;
  QCoro::Task<void> work = base::runInWorker([&] {
    started.release();
    // Bounded, so that a pool that gives the painter nothing ends the test instead of hanging it.
    release.tryAcquire(1, 10000);
    ended = true;
  });
  ASSERT_TRUE(started.tryAcquire(1, 10000));
  paintTile();
  EXPECT_FALSE(ended) << "the paint waited for the worker's job";
  release.release();
  base::runToCompletion(std::move(work), 10000);
  EXPECT_TRUE(ended);
}

// The same paint against work on Qt's global pool shows the test can tell: the painter waits for it.
TEST(WorkerPool, WorkOnQtsGlobalPoolHoldsThePaint) {
  const OneGlobalThread oneThread;
  QSemaphore started;
  std::atomic<bool> ended = false;
  QThreadPool::globalInstance()->start([&] {
    started.release();
    QThread::msleep(300);
    ended = true;
  });
  ASSERT_TRUE(started.tryAcquire(1, 10000));
  paintTile();
  EXPECT_TRUE(ended) << "the paint did not use Qt's global pool; the test above proves nothing";
  QThreadPool::globalInstance()->waitForDone();
}
