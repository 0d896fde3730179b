#pragma once

#include <vector>

#include "foundation/base/json.h"

namespace platform_wrapper {

// One value threshold and whether it was already reported. JSON: {"threshold": number, "submitted": bool}.
struct HXGearEntity {
  Json threshold = 0;  // kept as configured, so it prints as configured ("10" stays "10")
  bool submitted = false;

  double thresholdValue() const;
  Json toJson() const;
  // Throws AdRecordError unless it is an object with a numeric threshold.
  static HXGearEntity fromJson(const Json& json);
};

Json gearsToJson(const std::vector<HXGearEntity>& gears);

}  // namespace platform_wrapper
