#pragma once

#include <optional>

#include <QString>

#include "app/entity/ps/params.h"
#include "app/entity/ps/ps_config.h"
#include "foundation/base/json.h"

// One generated result, as the history files and the generation panel keep it.
struct ImageListItem {
  // The generation's id (epoch milliseconds as text), also the name of its export folder.
  QString pid;
  Params params;
  // Unset when a stored record had no value; it counts as false and is written back as null.
  std::optional<bool> isHover = false;
  PSConfig psConfig;

  bool hovered() const { return isHover.value_or(false); }
  // The generated picture: the output folder (which ends with "/") followed by the AI file name.
  QString aiImg() const { return params.output_folder + params.ai_file_name; }

  // "params", "pid", "isHover", "psConfig", in this order; an unset pid or hover flag is null.
  Json toJson() const;
  // A missing "params" or "psConfig" reads as empty records, a missing or null "pid" or "isHover"
  // leaves it unset. A value of another type under any of the four keys raises RecordReadError.
  static ImageListItem fromJson(const Json& json);

  bool operator==(const ImageListItem&) const = default;
};
