#include "app/net/ai_apis.h"

#include "app/global/constants.h"
#include "app/net/api_call.h"

QCoro::Task<BaseResponse<Json>> AIApis::delAITask(QString taskId) {
  auto request = api_call::formPost(ApiPath::aiTaskDel);
  request->addParam(QStringLiteral("task_id"), taskId);
  const NetXSendOptions quiet{.netErrorTip = false};
  auto task = api_call::send<Json>(request, {}, quiet);
  co_return co_await std::move(task);
}
