#pragma once

#include "foundation/base/json.h"

// "global_data.json": the progress of the crop window's user guide (0 = not begun).
struct GlobalDataEntity {
  int crop_user_guide = 0;

  Json toJson() const;
  // Tolerant: never fails.
  static GlobalDataEntity fromJson(const Json& json);
};
