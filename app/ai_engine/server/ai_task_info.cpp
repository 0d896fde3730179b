#include "app/ai_engine/server/ai_task_info.h"

#include "app/entity/strict_json.h"

namespace ai_engine {
namespace {
QString serverRequiredText(const Json& json, std::string_view key) {
  std::optional<QString> value = strict_json::optString(json, key);
  if (!value) throw RecordReadError("\"" + std::string(key) + "\" is not a text");
  return *value;
}
}  // namespace

AiTaskInfo AiTaskInfo::fromJson(const Json& json) {
  strict_json::requireObject(json, "AiTaskInfo");
  return AiTaskInfo{serverRequiredText(json, "task_id"), serverRequiredText(json, "output_name")};
}

Json AiTaskInfo::toJson() const {
  Json out = Json::object();
  out["task_id"] = task_id.toStdString();
  out["output_name"] = output_name.toStdString();
  return out;
}

}  // namespace ai_engine
