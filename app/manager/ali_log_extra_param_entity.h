#pragma once

#include <cstdint>

#include <QString>

#include "foundation/base/json.h"

// The usage counters kept under "ali_log_extra_params".
struct AliLogExtraParamEntity {
  std::int64_t firstStartTime = 0;  // seconds since the epoch; 0 until the first second of use
  std::int64_t totalGameTime = 0;   // seconds of use

  // Absent or null keys read as 0; raises std::invalid_argument for any other non-integer value.
  static AliLogExtraParamEntity fromJson(const Json& map);
  Json toMap() const;
  QString toJson() const;
};
