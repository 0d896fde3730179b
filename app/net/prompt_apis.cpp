#include "app/net/prompt_apis.h"

#include "app/global/constants.h"
#include "app/net/api_call.h"
#include "app/net/net_x_manager.h"
#include "foundation/netx_wrapper/netx_body.h"

namespace {
QCoro::Task<std::shared_ptr<PostRequest>> toolWindowPost(const char* apiPath) {
  auto request = api_call::formPost(apiPath);
  const std::optional<Json> mainParams = co_await NetXManager::current().mainWindowParams();
  if (mainParams && mainParams->is_object()) {
    for (auto it = mainParams->begin(); it != mainParams->end(); ++it) {
      request->addParam(QString::fromStdString(it.key()), netx_wrapper::netx_body::paramValueText(it.value()));
    }
  }
  co_return request;
}
}  // namespace

QCoro::Task<BaseResponse<PromptWordList>> PromptApis::getPromptList(std::int64_t tid, std::int64_t page) {
  auto request = co_await toolWindowPost(ApiPath::promptList);
  request->addParam(QStringLiteral("tid"), tid);
  request->addParam(QStringLiteral("page"), page);
  co_return co_await api_call::sendFor<PromptWordList>(request);
}

QCoro::Task<BaseResponse<PromptWordList>> PromptApis::searchPrompt(QString search, std::int64_t page) {
  auto request = co_await toolWindowPost(ApiPath::promptSearch);
  request->addParam(QStringLiteral("search"), search);
  request->addParam(QStringLiteral("page"), page);
  co_return co_await api_call::sendFor<PromptWordList>(request);
}

QCoro::Task<BaseResponse<PromptTranslate>> PromptApis::translatePrompt(QString text) {
  auto request = co_await toolWindowPost(ApiPath::translate);
  request->addParam(QStringLiteral("text"), text);
  request->addParam(QStringLiteral("target_lang"), targetLangFor(text));
  co_return co_await api_call::sendFor<PromptTranslate>(request);
}

QString PromptApis::targetLangFor(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5) return QStringLiteral("en");
  }
  return QStringLiteral("zh");
}
