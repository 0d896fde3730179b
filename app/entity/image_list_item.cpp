#include "app/entity/image_list_item.h"

#include <string>

#include "app/entity/strict_json.h"

namespace {
const Json& require(const Json& json, const char* key, bool (Json::*isType)() const noexcept, const char* typeName) {
  if (!json.is_object()) throw RecordReadError("ImageListItem: expected an object");
  auto it = json.find(key);
  if (it == json.end() || !((*it).*isType)()) {
    throw RecordReadError(std::string("ImageListItem: \"") + key + "\" is not " + typeName);
  }
  return *it;
}
}  // namespace

Json ImageListItem::toJson() const {
  Json json = Json::object();
  json["params"] = params.toJson();
  json["pid"] = pid.toStdString();
  json["isHover"] = isHover;
  json["psConfig"] = psConfig.toJson();
  return json;
}

ImageListItem ImageListItem::fromJson(const Json& json) {
  ImageListItem item;
  item.params = Params::fromJson(require(json, "params", &Json::is_object, "an object"));
  item.pid = QString::fromStdString(require(json, "pid", &Json::is_string, "a text").get<std::string>());
  item.isHover = require(json, "isHover", &Json::is_boolean, "a bool").get<bool>();
  item.psConfig = PSConfig::fromJson(require(json, "psConfig", &Json::is_object, "an object"));
  return item;
}
