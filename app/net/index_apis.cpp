#include "app/net/index_apis.h"

#include "app/global/constants.h"
#include "app/net/api_call.h"

QCoro::Task<BaseResponse<NewVersionEntity>> IndexApis::checkVersion() {
  auto request = api_call::formPost(ApiPath::checkVersion);
  co_return co_await api_call::sendFor<NewVersionEntity>(request);
}

QCoro::Task<BaseResponse<ForbiddenWord>> IndexApis::getForbiddenWord() {
  auto request = api_call::formPost(ApiPath::getForbiddenWord);
  request->isLogResponse = false;
  co_return co_await api_call::sendFor<ForbiddenWord>(request);
}

QCoro::Task<BaseResponse<QiniuEntity>> IndexApis::getQiniuConfig() {
  auto request = api_call::formPost(ApiPath::getQiniuToken);
  co_return co_await api_call::sendFor<QiniuEntity>(request);
}

QCoro::Task<BaseResponse<MixStyle>> IndexApis::getMixStyleList(std::int64_t tid) {
  auto request = api_call::formPost(ApiPath::mixStyleList);
  request->addParam(QStringLiteral("tid"), tid);
  request->addParam(QStringLiteral("page"), 1);
  co_return co_await api_call::sendFor<MixStyle>(request);
}
