#include "app/entity/ps/ps_cmd_response_entity.h"

PSCmdResponseEntity PSCmdResponseEntity::fromJson(const Json& json) {
  PSCmdResponseEntity entity;
  entity.code = static_cast<int>(safe_convert::asInt(json, "code"));
  entity.msg = safe_convert::asString(json, "msg");
  entity.callback_tag = safe_convert::asString(json, "callback_tag");
  return entity;
}

Json PSCmdResponseEntity::toJson() const {
  Json json = Json::object();
  json["code"] = code;
  json["msg"] = msg.toStdString();
  json["callback_tag"] = callback_tag.toStdString();
  return json;
}
