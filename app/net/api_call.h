#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/net/base_request.h"
#include "app/net/base_response.h"
#include "app/net/net_x.h"
#include "foundation/base/worker_task.h"

// The one shape of an account-service call: a form POST to an API path, its answer read into the
// envelope with the record's reader.
namespace api_call {

// A form POST to `apiPath` with the default time-outs and the window's common parameters.
std::shared_ptr<PostRequest> formPost(const char* apiPath);

namespace detail {
// Whether reading the body into its record is left to a worker (see send).
bool readsInWorker(const std::optional<Json>& body);
}  // namespace detail

template <class Record>
std::optional<Record> readRecord(const Json& json) {
  return Record::fromJson(json);
}

// A body that is not the envelope, or data a strict reader refuses, raises to the caller.
template <class T>
QCoro::Task<BaseResponse<T>> send(std::shared_ptr<PostRequest> request, typename BaseResponse<T>::Reader reader,
                                  NetXSendOptions options = {}) {
  // The task is named: g++ 12 mishandles temporaries (here the converted pointer) inside co_await.
  auto sending = NetX::send<Json>(std::shared_ptr<BaseRequest>(request), options);
  netx_wrapper::NetXResponse<Json> response = co_await std::move(sending);
  if (!detail::readsInWorker(response.data)) co_return BaseResponse<T>::fromJson(response.data, reader);
  // A list of tens of thousands of entries is parsed and read into its records off the UI thread.
  // The worker owns the body and the reader; the result comes back through a slot both sides own.
  auto read = std::make_shared<std::optional<BaseResponse<T>>>();
  auto reading = base::runInWorker(
      [read, body = std::move(response.data), reader] { read->emplace(BaseResponse<T>::fromJson(body, reader)); });
  co_await std::move(reading);
  co_return std::move(**read);
}

template <class Record>
QCoro::Task<BaseResponse<Record>> sendFor(std::shared_ptr<PostRequest> request, NetXSendOptions options = {}) {
  return send<Record>(std::move(request), &readRecord<Record>, options);
}

}  // namespace api_call
