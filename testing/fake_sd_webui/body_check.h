#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "foundation/base/json.h"

namespace fake_sd_webui {

enum class FieldType { Str, Int, Float, Bool, List, StrList, Dict };

struct FieldRule {
  std::string name;
  FieldType type;
  bool nullable = true;  // the WebUI's generated models make every field optional
  std::optional<double> ge = std::nullopt;
  std::optional<double> le = std::nullopt;
};

// Field checks with the coercions of the WebUI's request models (pydantic 1.x): "12" passes as an
// int, 5.7 becomes 5, a number passes as a text, 0/1/"yes" as booleans; an object where a number
// belongs does not. Failures are gathered like FastAPI's 422 detail list.
class BodyCheck {
 public:
  // Checks the fields of `object` named by `rules`, replacing accepted values by their coerced
  // form; fields that are absent keep their absence, unknown fields are left alone.
  void fields(Json& object, const std::vector<FieldRule>& rules, const Json& loc);
  // One value; answers whether it passed (and then it is coerced in place).
  bool value(Json& value, const FieldRule& rule, const Json& loc);
  // An enumeration of texts (the ControlNet unit modes).
  bool textChoice(const Json& value, const QStringList& permitted, const Json& loc);

  void add(const Json& loc, const std::string& msg, const std::string& type, Json ctx = nullptr);
  bool failed() const { return !detail_.empty(); }
  const Json& detail() const { return detail_; }
  // Throws the 422 when anything failed.
  void throwIfFailed() const;

  // {"body"} + path, the location FastAPI reports.
  static Json at(const Json& loc, const Json& key);

 private:
  Json detail_ = Json::array();
};

}  // namespace fake_sd_webui
