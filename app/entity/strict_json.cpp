#include "app/entity/strict_json.h"

namespace strict_json {
namespace {
[[noreturn]] void failStrict(std::string_view key, const char* wanted) {
  throw RecordReadError("\"" + std::string(key) + "\" is not " + wanted);
}

const Json* findMember(const Json& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  const auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::int64_t> optInt(const Json& json, std::string_view key) {
  const Json* value = findMember(json, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_number_integer()) failStrict(key, "an integer");
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
    failStrict(key, "an integer");
  return value->get<std::int64_t>();
}

std::optional<QString> optString(const Json& json, std::string_view key) {
  const Json* value = findMember(json, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) failStrict(key, "a text");
  return QString::fromStdString(value->get<std::string>());
}

const Json& list(const Json& json, std::string_view key) {
  const Json* value = findMember(json, key);
  if (!value || !value->is_array()) failStrict(key, "a list");
  return *value;
}

const Json& object(const Json& json, std::string_view key) {
  const Json* value = findMember(json, key);
  if (!value || !value->is_object()) failStrict(key, "an object");
  return *value;
}

void requireObject(const Json& json, std::string_view what) {
  if (!json.is_object()) throw RecordReadError(std::string(what) + " is not an object");
}

Json orNull(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(); }

Json orNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

}  // namespace strict_json
