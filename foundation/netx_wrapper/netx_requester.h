#pragma once

#include <memory>

#include <QCoroTask>

#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_response.h"

namespace netx_wrapper {

// The shape every HTTP client of the system has. Failures are raised as NetXException.
class NetXRequester {
 public:
  virtual ~NetXRequester() = default;

  // T is Json (the body as delivered), QString (text answers) or QByteArray (raw bytes).
  template <class T = Json>
  QCoro::Task<NetXResponse<T>> send(std::shared_ptr<NetXAbsRequest> request);

  // Writes request->url() into request->downloadPath(); the answer carries the status only.
  virtual QCoro::Task<NetXResponse<Json>> download(std::shared_ptr<NetXAbsRequest> request) = 0;

 protected:
  virtual QCoro::Task<NetXAnswer> exchange(std::shared_ptr<NetXAbsRequest> request, bool wantsRaw) = 0;
};

template <class T>
QCoro::Task<NetXResponse<T>> NetXRequester::send(std::shared_ptr<NetXAbsRequest> request) {
  // Only the call below touches the requester, so a client dropped while the call runs is harmless.
  NetXAnswer answer = co_await exchange(std::move(request), NetXBody<T>::kWantsRaw);
  co_return NetXResponse<T>::fromAnswer(std::move(answer));
}

}  // namespace netx_wrapper
