#pragma once

#include <QString>

#include "foundation/base/json.h"

// The answer of one Photoshop command: what the script writes into the callback file, or one of
// the runner's own failure answers (empty msg and tag).
struct PSCmdResponseEntity {
  int code = 0;
  QString msg;
  QString callback_tag;

  // Tolerant: a missing or unreadable code reads as 0, missing texts as "".
  static PSCmdResponseEntity fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const PSCmdResponseEntity&) const = default;
};
