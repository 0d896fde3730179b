#include "foundation/platform_wrapper/hx_gear_entity.h"

#include "foundation/platform_wrapper/adlog_info.h"

namespace platform_wrapper {

double HXGearEntity::thresholdValue() const { return threshold.is_number() ? threshold.get<double>() : 0.0; }

Json HXGearEntity::toJson() const {
  Json json = Json::object();
  json["threshold"] = threshold;
  json["submitted"] = submitted;
  return json;
}

HXGearEntity HXGearEntity::fromJson(const Json& json) {
  if (!json.is_object()) throw AdRecordError("gear is not an object");
  auto threshold = json.find("threshold");
  if (threshold == json.end() || !threshold->is_number()) throw AdRecordError("gear threshold is not a number");
  HXGearEntity gear;
  gear.threshold = *threshold;
  gear.submitted = safe_convert::asBool(json, "submitted");
  return gear;
}

Json gearsToJson(const std::vector<HXGearEntity>& gears) {
  Json list = Json::array();
  for (const auto& gear : gears) list.push_back(gear.toJson());
  return list;
}

}  // namespace platform_wrapper
