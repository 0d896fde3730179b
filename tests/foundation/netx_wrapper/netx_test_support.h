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
#include "tests/support/worker_pool_gate.h"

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

using test_support::WorkerPoolGate;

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
