#include "app/net/index_apis.h"

#include <exception>

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/global/constants.h"
#include "app/net/api_call.h"
#include "foundation/netx_wrapper/network_access.h"
#include "foundation/netx_wrapper/netx_exception.h"

// Named, not anonymous: the coroutine's frame holds these, and g++ warns of a frame with internal-linkage fields.
namespace index_apis_detail {

// What a worker made of a style list: the styles, or the reader's error to raise on the caller's side
// (a QFuture would wrap a plain exception and lose its type).
struct StylesRead {
  std::optional<MixStyle> styles;
  std::exception_ptr error;
};

StylesRead readStyles(Json data) {
  StylesRead read;
  try {
    read.styles = MixStyle::fromJson(data);
  } catch (...) {
    read.error = std::current_exception();
  }
  return read;
}

}  // namespace index_apis_detail

using index_apis_detail::StylesRead;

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
  // A category may hold tens of thousands of styles: reading them, and letting go of their JSON, would
  // hold the window for longer than a frame, so a worker does both.
  auto sending = api_call::send<Json>(request, {});
  BaseResponse<Json> answer = co_await std::move(sending);
  BaseResponse<MixStyle> response;
  response.code = answer.code;
  response.msg = std::move(answer.msg);
  if (!answer.data) co_return response;
  // A reply ends with its window; a worker does not. Callers resume only into a window still there, as
  // they would from a request cut off by the window closing.
  const QPointer<QNetworkAccessManager> window(&netx_wrapper::NetworkAccess::current().manager());
  QFuture<StylesRead> reading = QtConcurrent::run(&index_apis_detail::readStyles, std::move(*answer.data));
  StylesRead read = co_await std::move(reading);
  if (!window) throw netx_wrapper::NetXInterruptError(std::nullopt, QStringLiteral("the window closed"));
  if (read.error) std::rethrow_exception(read.error);
  response.data = std::move(read.styles);
  co_return response;
}
