#include "app/net/api_call.h"

namespace api_call {

namespace detail {
namespace {
// The service answers as text; from this size on the parse and the record reading together take long
// enough to be worth the hop to a worker and back.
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
