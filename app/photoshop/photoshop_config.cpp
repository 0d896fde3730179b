#include "app/photoshop/photoshop_config.h"

#include <algorithm>
#include <limits>

#include "app/entity/strict_json.h"

namespace photoshop {

PhotoshopItem PhotoshopItem::fromJson(const Json& json) {
  strict_json::requireObject(json, "PhotoshopItem");
  return {safe_convert::asString(json, "path"), safe_convert::asString(json, "name"),
          safe_convert::asString(json, "dir"), safe_convert::asString(json, "exec")};
}

Json PhotoshopItem::toJson() const {
  return Json{{"path", path.toStdString()},
              {"name", name.toStdString()},
              {"dir", dir.toStdString()},
              {"exec", exec.toStdString()}};
}

PhotoshopSettingConfig PhotoshopSettingConfig::fromJson(const Json& json) {
  strict_json::requireObject(json, "PhotoshopSettingConfig");
  PhotoshopSettingConfig config;
  const auto list = json.find("photoshops");
  if (list != json.end() && !list->is_null()) {
    if (!list->is_array()) throw RecordReadError("PhotoshopSettingConfig: \"photoshops\" is not a list");
    config.photoshops.emplace();
    for (const Json& entry : *list) config.photoshops->append(PhotoshopItem::fromJson(entry));
  }
  config.current_name = safe_convert::asString(json, "current_name");
  // A number beyond int is as much "outside the list" as any other; keep it outside.
  const std::int64_t index = safe_convert::asInt(json, "current_index");
  config.current_index = static_cast<int>(
      std::clamp<std::int64_t>(index, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  return config;
}

Json PhotoshopSettingConfig::toJson() const {
  Json list = nullptr;
  if (photoshops) {
    list = Json::array();
    for (const PhotoshopItem& item : *photoshops) list.push_back(item.toJson());
  }
  return Json{{"photoshops", list}, {"current_name", current_name.toStdString()}, {"current_index", current_index}};
}

std::optional<PhotoshopItem> PhotoshopSettingConfig::current() const {
  if (!photoshops || current_index < 0 || current_index >= photoshops->size()) return std::nullopt;
  return photoshops->at(current_index);
}

int PhotoshopSettingConfig::indexOfPath(const QString& path) const {
  if (!photoshops) return -1;
  for (int i = 0; i < photoshops->size(); ++i) {
    if (photoshops->at(i).path == path) return i;
  }
  return -1;
}

}  // namespace photoshop
