#pragma once

#include <QString>

#include "app/entity/ps/params.h"
#include "app/entity/ps/ps_config.h"
#include "foundation/base/json.h"

// One generated result, as the history files and the generation panel keep it.
struct ImageListItem {
  QString pid;
  Params params;
  bool isHover = false;
  PSConfig psConfig;

  Json toJson() const;
  // Strict: each of the four keys must be present with its own type; raises RecordReadError.
  static ImageListItem fromJson(const Json& json);

  bool operator==(const ImageListItem&) const = default;
};
