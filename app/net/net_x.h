#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroTask>

#include "app/net/base_request.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "foundation/netx_wrapper/netx_response.h"

struct NetXSendOptions {
  // Time-outs and server errors show a toast unless the caller handles them quietly.
  bool netErrorTip = true;
};

// Every request of the application goes through here. Transport failures come back as a response
// without data whose code tells the kind; the account service's callers then see an empty body.
class NetX {
 public:
  static constexpr int kTimeoutCode = 408;
  static constexpr int kServerErrorCode = 500;
  static constexpr int kInterruptCode = -999;

  template <class T = Json>
  static QCoro::Task<netx_wrapper::NetXResponse<T>> send(std::shared_ptr<BaseRequest> request,
                                                         NetXSendOptions options = {});

  // Nothing when the download failed, was cancelled or timed out; the target file then is untouched.
  static QCoro::Task<std::optional<netx_wrapper::NetXResponse<Json>>> download(
      std::shared_ptr<DownloadRequest> request, netx_wrapper::NetXHttpClient::ProgressCallback onProgress = {});

  // The response code for a failure, after its toast or log line.
  static int codeForFailure(const netx_wrapper::NetXException& error, bool netErrorTip);
};

template <class T>
QCoro::Task<netx_wrapper::NetXResponse<T>> NetX::send(std::shared_ptr<BaseRequest> request, NetXSendOptions options) {
  std::optional<int> failureCode;
  netx_wrapper::NetXResponse<T> response;
  try {
    netx_wrapper::NetXHttpClient client;
    auto sending = client.send<T>(std::shared_ptr<netx_wrapper::NetXAbsRequest>(request));
    response = co_await std::move(sending);
  } catch (const netx_wrapper::NetXException& error) {
    failureCode = codeForFailure(error, options.netErrorTip);
  }
  if (failureCode) co_return netx_wrapper::NetXResponse<T>{std::nullopt, failureCode};
  if constexpr (std::is_same_v<T, Json>) {
    if (response.data) response.data = request->decryptResponse(*response.data);
  }
  co_return response;
}
