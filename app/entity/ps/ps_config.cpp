#include "app/entity/ps/ps_config.h"

#include <array>
#include <utility>

namespace {
using ListField = std::vector<double> PSConfig::*;

// The list keys in the order the file holds them, between "zoom" and "extra_data".
constexpr std::array<std::pair<const char*, ListField>, 16> kListFields = {{
    {"bounds", &PSConfig::bounds},
    {"doc_size", &PSConfig::doc_size},
    {"size", &PSConfig::size},
    {"size_ai", &PSConfig::size_ai},
    {"size_expend", &PSConfig::size_expend},
    {"size_expend_ori", &PSConfig::size_expend_ori},
    {"size_final", &PSConfig::size_final},
    {"pos_ui", &PSConfig::pos_ui},
    {"pos_ui_size", &PSConfig::pos_ui_size},
    {"pos_center", &PSConfig::pos_center},
    {"pos_lt", &PSConfig::pos_lt},
    {"pos_rb", &PSConfig::pos_rb},
    {"pos_lt_ai", &PSConfig::pos_lt_ai},
    {"pos_rb_ai", &PSConfig::pos_rb_ai},
    {"pos_lt_final", &PSConfig::pos_lt_final},
    {"pos_rb_final", &PSConfig::pos_rb_final},
}};

// Each element goes through its text form, as the scripts may write numbers as texts.
std::vector<double> readReals(const Json& list) {
  std::vector<double> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    out.push_back(base::parseDoubleText(safe_convert::toString(element)).value_or(0.0));
  }
  return out;
}
}  // namespace

Json PSConfig::toJson() const {
  Json json = Json::object();
  json["type"] = type.toStdString();
  json["sizeType"] = sizeType.toStdString();
  json["padding"] = padding;
  json["zoom"] = zoom;
  for (const auto& [key, field] : kListFields) {
    Json list = Json::array();
    for (double value : this->*field) list.push_back(value);
    json[key] = std::move(list);
  }
  json["extra_data"] = extra_data.is_object() ? extra_data : Json::object();
  return json;
}

PSConfig PSConfig::fromJson(const Json& json) {
  using namespace safe_convert;
  PSConfig c;
  c.type = asString(json, "type");
  c.sizeType = asString(json, "sizeType");
  c.padding = asDouble(json, "padding");
  c.zoom = asDouble(json, "zoom");
  for (const auto& [key, field] : kListFields) c.*field = readReals(asList(json, key));
  c.extra_data = asMap(json, "extra_data");
  return c;
}
