/*
 * Reads and writes style-fusion categories and style lists. Every reader first requires an object,
 * and every optional field is written as null when unset.
 */
#include "app/entity/mix_style.h"

#include "app/entity/strict_json.h"

MixType MixType::fromJson(const Json& json) {
  strict_json::requireObject(json, "a style category");
  // Brace order matches MixType's members, name then id.
  return {strict_json::optString(json, "name"), strict_json::optInt(json, "id")};
}

Json MixType::toJson() const { return Json{{"name", strict_json::orNull(name)}, {"id", strict_json::orNull(id)}}; }

PicItem PicItem::fromJson(const Json& json) {
  strict_json::requireObject(json, "a style");
  PicItem item;
  item.img = strict_json::optString(json, "img");
  item.res_version = strict_json::optInt(json, "res_version");
  item.id = strict_json::optInt(json, "id");
  item.extra_data = strict_json::object(json, "extra_data");
  return item;
}

// isLocalPick is not written, so a local pick that is written out and read back becomes an
// ordinary style with `img` as its value.
Json PicItem::toJson() const {
  return Json{{"img", strict_json::orNull(img)},
              {"res_version", strict_json::orNull(res_version)},
              {"id", strict_json::orNull(id)},
              {"extra_data", extra_data}};
}

MixStyle MixStyle::fromJson(const Json& json) {
  strict_json::requireObject(json, "the style list");
  return {strict_json::listOf<PicItem>(json, "list")};
}

Json MixStyle::toJson() const { return Json{{"list", strict_json::toJsonList(list)}}; }
