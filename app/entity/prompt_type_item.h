#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "foundation/base/json.h"

struct PromptTypeSubItem {
  std::optional<std::int64_t> id;
  std::optional<QString> name;

  static PromptTypeSubItem fromJson(const Json& json);
  Json toJson() const;
};

// A prompt-word category with its sub-categories. Strict; "sub" must be present.
struct PromptTypeItem {
  std::optional<std::int64_t> id;
  std::optional<QString> name;
  std::vector<PromptTypeSubItem> sub;

  static PromptTypeItem fromJson(const Json& json);
  Json toJson() const;
};
