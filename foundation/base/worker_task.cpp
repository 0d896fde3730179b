#include "foundation/base/worker_task.h"

#include <exception>
#include <memory>

#include <QCoroFuture>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace base {

namespace {
class WorkerPool : public QThreadPool {
 public:
  WorkerPool() { setMaxThreadCount(QThread::idealThreadCount()); }
};
}  // namespace

QThreadPool& workerPool() {
  // Destroyed at exit once the work under way has ended, as Qt's own pool is.
  static WorkerPool pool;
  return pool;
}

QCoro::Task<void> runInWorker(std::function<void()> work) {
  // Both sides own the slot: the worker may still be writing it when nobody awaits any more.
  auto error = std::make_shared<std::exception_ptr>();
  QFuture<void> running = QtConcurrent::run(&workerPool(), [error, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      *error = std::current_exception();
    }
  });
  co_await running;
  if (*error) std::rethrow_exception(*error);
}

}  // namespace base
