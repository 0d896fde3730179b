#include "app/net/api_call.h"

namespace api_call {

namespace detail {
namespace {
// The service answers as text, parsed here rather than by the client; the same size as the client's
// own (see netx_http_client.cpp) decides what is read in a worker.
constexpr std::size_t kWorkerReadBytes = 64 * 1024;
}  // namespace

bool readsInWorker(const std::optional<Json>& body) {
  return body && body->is_string() && body->get_ref<const std::string&>().size() >= kWorkerReadBytes;
}

}  // namespace detail

std::shared_ptr<PostRequest> formPost(const char* apiPath) {
  auto request = std::make_shared<PostRequest>();
  request->_url = QString::fromUtf8(apiPath);
  request->isAbsoluteUrl = false;
  request->isCommonParams = true;
  request->contentType = netx_wrapper::NetXAbsRequest::kFormContentType;
  return request;
}

}  // namespace api_call
