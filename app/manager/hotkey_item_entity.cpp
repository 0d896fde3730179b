#include "app/manager/hotkey_item_entity.h"

#include <string>

#include "app/entity/strict_json.h"

namespace {
const Json* present(const Json& json, const char* key) {
  auto it = json.find(key);
  return (it == json.end() || it->is_null()) ? nullptr : &*it;
}

std::optional<QString> optionalText(const Json& json, const char* key) {
  const Json* value = present(json, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw RecordReadError(std::string("hotkey: \"") + key + "\" is not a text");
  return QString::fromStdString(value->get<std::string>());
}

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }
}  // namespace

HotkeyItemEntity::HotkeyItemEntity(QString action, QString name, QStringList hotkeys, bool enable)
    : action(std::move(action)),
      name(std::move(name)),
      hotkeys(std::make_shared<QStringList>(std::move(hotkeys))),
      enable(enable) {}

Json HotkeyItemEntity::toJson() const {
  Json keys = Json::array();
  if (hotkeys)
    for (const QString& key : *hotkeys) keys.push_back(key.toStdString());
  Json json = Json::object();
  json["action"] = textOrNull(action);
  json["name"] = textOrNull(name);
  json["hotkeys"] = std::move(keys);
  json["enable"] = enable ? Json(*enable) : Json(nullptr);
  return json;
}

HotkeyItemEntity HotkeyItemEntity::fromJson(const Json& json) {
  if (!json.is_object()) throw RecordReadError("hotkey: an entry is not an object");
  HotkeyItemEntity item;
  item.action = optionalText(json, "action");
  item.name = optionalText(json, "name");
  const Json* keys = present(json, "hotkeys");
  if (!keys || !keys->is_array()) throw RecordReadError("hotkey: \"hotkeys\" is not a list");
  for (const Json& key : *keys) {
    // Each key in its text form, so a number key written as 1 still reads as "1".
    item.hotkeys->append(key.is_null() ? QStringLiteral("null") : safe_convert::toString(key));
  }
  if (const Json* enable = present(json, "enable")) {
    if (!enable->is_boolean()) throw RecordReadError("hotkey: \"enable\" is not a bool");
    item.enable = enable->get<bool>();
  }
  return item;
}
