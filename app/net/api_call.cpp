#include "app/net/api_call.h"

namespace api_call {

std::shared_ptr<PostRequest> formPost(const char* apiPath) {
  auto request = std::make_shared<PostRequest>();
  request->_url = QString::fromUtf8(apiPath);
  request->isAbsoluteUrl = false;
  request->isCommonParams = true;
  request->contentType = netx_wrapper::NetXAbsRequest::kFormContentType;
  return request;
}

}  // namespace api_call
