#include "app/manager/global_data_entity.h"

Json GlobalDataEntity::toJson() const {
  Json json = Json::object();
  json["crop_user_guide"] = crop_user_guide;
  return json;
}

GlobalDataEntity GlobalDataEntity::fromJson(const Json& json) {
  return {static_cast<int>(safe_convert::asInt(json, "crop_user_guide"))};
}
