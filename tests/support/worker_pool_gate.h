#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include "foundation/base/worker_task.h"

namespace test_support {

// Holds back the product's worker pool until open(): work handed to a worker waits, so a test can act
// while it is known to be pending. Opens itself and restores the pool when it goes.
class WorkerPoolGate {
 public:
  WorkerPoolGate() : pool_(&base::workerPool()), savedMaxThreads_(pool_->maxThreadCount()) {
    pool_->setMaxThreadCount(1);
    pool_->start([this] { gate_.acquire(); });
  }
  ~WorkerPoolGate() {
    open();
    pool_->waitForDone();
    pool_->setMaxThreadCount(savedMaxThreads_);
  }
  WorkerPoolGate(const WorkerPoolGate&) = delete;
  WorkerPoolGate& operator=(const WorkerPoolGate&) = delete;

  void open() {
    if (isOpen_) return;
    isOpen_ = true;
    gate_.release();
  }
  // Holds the pool again after the work queued so far: work handed over later waits.
  void close() {
    if (!isOpen_) return;
    isOpen_ = false;
    pool_->start([this] { gate_.acquire(); });
  }

 private:
  QThreadPool* pool_;
  int savedMaxThreads_;
  QSemaphore gate_;
  bool isOpen_ = false;
};

}  // namespace test_support
