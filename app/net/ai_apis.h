#pragma once

#include <QCoroTask>
#include <QString>

#include "app/net/base_response.h"

class AIApis {
 public:
  // Quiet: a cancelled or failed task is being cleaned up, so a failure here shows no toast.
  static QCoro::Task<BaseResponse<Json>> delAITask(QString taskId);
};
