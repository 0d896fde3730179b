#pragma once

#include <optional>

#include <QString>

#include "app/entity/ps/ps_cmd_response_entity.h"

// Result codes of Photoshop commands and their localised messages.
class PSCode {
 public:
  static constexpr int kSuccess = 1;
  static constexpr int kNoDocument = -1001;
  static constexpr int kTarget = -1002;
  static constexpr int kNoVisibleLayer = -1003;
  // The script's own message is shown as it stands.
  static constexpr int kScriptMessage = -1999;
  // Answered by the runner itself.
  static constexpr int kCallFailed = -2000;
  static constexpr int kNoCallback = -2001;
  static constexpr int kNotProvisioned = -2002;

  // No answer reads like any unknown code.
  static QString getMsg(const std::optional<PSCmdResponseEntity>& response);
};
