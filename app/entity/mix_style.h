#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "foundation/base/json.h"

// One style-fusion category. Strict.
struct MixType {
  std::optional<QString> name;
  std::optional<std::int64_t> id;

  static MixType fromJson(const Json& json);
  Json toJson() const;
};

// One style of a category. Strict; "extra_data" (which holds the default "weight") must be an object.
struct PicItem {
  std::optional<QString> img;
  std::optional<std::int64_t> res_version;
  std::optional<std::int64_t> id;
  Json extra_data = Json::object();
  // A picture the user picked from disk: `img` is its file path. Never read from or written to JSON,
  // so no server answer can make a style a local file.
  bool isLocalPick = false;

  static PicItem fromJson(const Json& json);
  Json toJson() const;
};

// The style list call's data.
struct MixStyle {
  std::vector<PicItem> list;

  static MixStyle fromJson(const Json& json);
  Json toJson() const;
};
