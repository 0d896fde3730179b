#pragma once

#include <QString>

#include "foundation/base/json.h"

namespace ai_engine {

// The handle of a task the account service accepted.
struct AiTaskInfo {
  // Sent back in progress queries and when the task is deleted.
  QString task_id;
  // The result picture's name in cloud storage (UrlUtils::getAIGCGenerationUrl).
  QString output_name;

  // Strict: both keys must be texts; raises RecordReadError otherwise.
  static AiTaskInfo fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace ai_engine
