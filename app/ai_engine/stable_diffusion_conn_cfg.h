#pragma once

#include <string_view>

#include <QString>

#include "foundation/base/json.h"

namespace ai_engine {

// The connection settings an engine-list entry carries: the WebUI's base URL ("" for the server engine).
struct StableDiffusionConnCfg {
  static constexpr std::string_view kTypeName = "StableDiffusionConnCfg";
  static constexpr const char* kDefaultHost = "http://127.0.0.1:7860";

  QString host;

  static StableDiffusionConnCfg defCfg(QString host);
  // Strict: "host" must be a text; raises RecordReadError otherwise.
  static StableDiffusionConnCfg fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace ai_engine
