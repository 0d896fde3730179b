#include "app/ai_engine/server/ai_task_detail.h"

#include "app/entity/strict_json.h"

namespace ai_engine {

AiTaskDetail AiTaskDetail::fromJson(const Json& json) {
  strict_json::requireObject(json, "AiTaskDetail");
  return AiTaskDetail{strict_json::optInt(json, "total"), strict_json::optInt(json, "progress"),
                      strict_json::optInt(json, "sort"), strict_json::optInt(json, "time")};
}

Json AiTaskDetail::toJson() const {
  Json out = Json::object();
  out["total"] = strict_json::orNull(total);
  out["progress"] = strict_json::orNull(progress);
  out["sort"] = strict_json::orNull(sort);
  out["time"] = strict_json::orNull(time);
  return out;
}

}  // namespace ai_engine
