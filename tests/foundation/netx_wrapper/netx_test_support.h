#pragma once

#include <optional>

#include <QNetworkReply>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include "foundation/base/async.h"
#include "foundation/base/worker_task.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/network_access.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/netx_wrapper/netx_log.h"

namespace netx_test {

using namespace netx_wrapper;

// A request to a whole URL, the way most callers address peers.
class UrlRequest : public NetXAbsRequest {
 public:
  UrlRequest(HttpMethod method, QString address) : method_(method), address_(std::move(address)) {
    isAbsoluteUrl = true;
  }
  HttpMethod httpMethod() const override { return method_; }
  QString path() const override { return address_; }
  QString downloadPath() const override { return savePath; }

  QString savePath;

 private:
  HttpMethod method_;
  QString address_;
};

inline std::shared_ptr<UrlRequest> get(const QString& url) {
  return std::make_shared<UrlRequest>(HttpMethod::GET, url);
}
inline std::shared_ptr<UrlRequest> post(const QString& url) {
  return std::make_shared<UrlRequest>(HttpMethod::POST, url);
}

// The NetXException a task ends with, or nothing when it succeeds.
template <class T>
std::optional<NetXException> failureOf(QCoro::Task<T>&& task) {
  try {
    base::runToCompletion(std::move(task), 20000);
  } catch (const NetXException& e) {
    return e;
  }
  return std::nullopt;
}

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

// The window's replies still alive: once none is, an answer that arrived has been read and let go.
inline bool hasLiveReply() { return !NetworkAccess::current().manager().findChildren<QNetworkReply*>().isEmpty(); }

// Network lines in the window's console, without the tag.
inline QStringList netLines() {
  QStringList lines;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    if (item.message.startsWith(netx_log::netTag())) lines << item.message.mid(netx_log::netTag().size());
  }
  return lines;
}

}  // namespace netx_test
