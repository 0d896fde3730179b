/*
 * Reads and writes prompt categories and their sub-categories. Both readers require an object, and
 * a category's "sub" list is parsed element by element with the sub-category reader.
 */
#include "app/entity/prompt_type_item.h"

#include "app/entity/strict_json.h"

PromptTypeSubItem PromptTypeSubItem::fromJson(const Json& json) {
  strict_json::requireObject(json, "a prompt sub-category");
  return {strict_json::optInt(json, "id"), strict_json::optString(json, "name")};
}

Json PromptTypeSubItem::toJson() const {
  return Json{{"id", strict_json::orNull(id)}, {"name", strict_json::orNull(name)}};
}

PromptTypeItem PromptTypeItem::fromJson(const Json& json) {
  strict_json::requireObject(json, "a prompt category");
  // Brace order follows the members id, name, sub.
  return {strict_json::optInt(json, "id"), strict_json::optString(json, "name"),
          strict_json::listOf<PromptTypeSubItem>(json, "sub")};
}

Json PromptTypeItem::toJson() const {
  return Json{
      {"id", strict_json::orNull(id)}, {"name", strict_json::orNull(name)}, {"sub", strict_json::toJsonList(sub)}};
}
