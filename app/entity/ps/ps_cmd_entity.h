#pragma once

#include <QString>

#include "app/entity/ps/params.h"
#include "foundation/base/json.h"

// The Photoshop commands, in declaration order.
enum class EnumPSCmd { getConfig, getImage, pushImage };

// The command's word: the key of the login reply's command map and part of log texts.
QString EnumPSCmdExtensionName(EnumPSCmd cmd);

struct PSCmdEntity {
  PSCmdEntity(EnumPSCmd cmd, Params params) : cmd(cmd), params(std::move(params)) {}

  EnumPSCmd cmd;
  Params params;
  // Not set by any caller; written unchanged.
  Json extra;

  Json toJson() const;
};
