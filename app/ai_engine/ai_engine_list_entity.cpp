#include "app/ai_engine/ai_engine_list_entity.h"

#include "app/entity/strict_json.h"

namespace ai_engine {

AIEngineListEntity AIEngineListEntity::fromJson(const Json& json) {
  strict_json::requireObject(json, "AIEngineListEntity");
  AIEngineListEntity entity;
  auto it = json.find("list");
  if (it == json.end() || it->is_null()) return entity;
  if (!it->is_array()) throw RecordReadError("AIEngineListEntity: \"list\" is not a list");
  for (const Json& element : *it) entity.list.append(AIEngineItemEntity::fromJson(element));
  return entity;
}

Json AIEngineListEntity::toMap() const {
  Json items = Json::array();
  for (const AIEngineItemEntity& item : list) items.push_back(item.toJson());
  Json json = Json::object();
  json["list"] = std::move(items);
  return json;
}

}  // namespace ai_engine
