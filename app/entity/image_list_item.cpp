/*
 * Reads and writes ImageListItem records, treating each of the four keys as optional but typed. A
 * helper resolves a key to a pointer: null when the key is absent or JSON null, and it raises on a
 * wrong type. Nested params and psConfig fall back to parsing an empty object.
 */
#include "app/entity/image_list_item.h"

#include <string>

#include "app/entity/strict_json.h"

namespace {
// The value under `key` when it is present and not null; raises when it is there with another type.
const Json* optionalValue(const Json& json, const char* key, bool (Json::*isType)() const noexcept,
                          const char* typeName) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  // isType is a pointer to one of Json's is_* member checks, so one helper serves objects, texts
  // and bools.
  if (!((*it).*isType)()) throw RecordReadError(std::string("ImageListItem: \"") + key + "\" is not " + typeName);
  return &*it;
}
}  // namespace

Json ImageListItem::toJson() const {
  Json json = Json::object();
  json["params"] = params.toJson();
  // A null QString writes JSON null, so an item read without pid writes null back rather than an
  // empty text.
  json["pid"] = pid.isNull() ? Json() : Json(pid.toStdString());
  json["isHover"] = isHover ? Json(*isHover) : Json();
  json["psConfig"] = psConfig.toJson();
  return json;
}

ImageListItem ImageListItem::fromJson(const Json& json) {
  if (!json.is_object()) throw RecordReadError("ImageListItem: expected an object");
  ImageListItem item;
  const Json* params = optionalValue(json, "params", &Json::is_object, "an object");
  item.params = Params::fromJson(params ? *params : Json::object());
  const Json* pid = optionalValue(json, "pid", &Json::is_string, "a text");
  item.pid = pid ? QString::fromStdString(pid->get<std::string>()) : QString();
  const Json* hover = optionalValue(json, "isHover", &Json::is_boolean, "a bool");
  item.isHover = hover ? std::optional<bool>(hover->get<bool>()) : std::nullopt;
  const Json* config = optionalValue(json, "psConfig", &Json::is_object, "an object");
  item.psConfig = PSConfig::fromJson(config ? *config : Json::object());
  return item;
}
