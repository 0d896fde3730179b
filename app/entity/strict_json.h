#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <QString>

#include "foundation/base/json.h"

// A record read from a peer's JSON that does not have the shape the record needs. Callers of the
// API operations catch it around the call and turn it into their failure result.
class RecordReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readers that take a value as it stands and refuse another type. A single value that is absent
// or null is no value; a list or a record must be present.
namespace strict_json {

std::optional<std::int64_t> optInt(const Json& json, std::string_view key);
std::optional<QString> optString(const Json& json, std::string_view key);
// The list under `key`; raises when it is absent or not a list.
const Json& list(const Json& json, std::string_view key);
// The object under `key`; raises when it is absent or not an object.
const Json& object(const Json& json, std::string_view key);
// Raises unless `json` is an object; `what` names the record in the error.
void requireObject(const Json& json, std::string_view what);

Json orNull(const std::optional<std::int64_t>& value);
Json orNull(const std::optional<QString>& value);

template <class Record>
std::vector<Record> listOf(const Json& json, std::string_view key) {
  std::vector<Record> out;
  for (const Json& element : list(json, key)) out.push_back(Record::fromJson(element));
  return out;
}

template <class Record>
Json toJsonList(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const Record& record : records) out.push_back(record.toJson());
  return out;
}

}  // namespace strict_json
