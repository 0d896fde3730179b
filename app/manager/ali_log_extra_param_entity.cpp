#include "app/manager/ali_log_extra_param_entity.h"

#include <stdexcept>
#include <string>

namespace {
std::int64_t counter(const Json& map, const char* key) {
  if (!map.is_object()) throw std::invalid_argument("the usage counters are not a JSON object");
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return 0;
  if (!it->is_number_integer())
    throw std::invalid_argument(std::string("the usage counter ") + key + " is not an integer");
  return it->get<std::int64_t>();
}
}  // namespace

AliLogExtraParamEntity AliLogExtraParamEntity::fromJson(const Json& map) {
  AliLogExtraParamEntity entity;
  entity.firstStartTime = counter(map, "firstStartTime");
  entity.totalGameTime = counter(map, "totalGameTime");
  return entity;
}

Json AliLogExtraParamEntity::toMap() const {
  Json map = Json::object();
  map["firstStartTime"] = firstStartTime;
  map["totalGameTime"] = totalGameTime;
  return map;
}

QString AliLogExtraParamEntity::toJson() const { return QString::fromStdString(toMap().dump()); }
