#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "foundation/base/json.h"

// The prompt editor's own bound: its prompt text holds at most this many characters, so a list it
// sends holds no more words than this and no word longer than this. Windows that take the editor's
// lists refuse anything larger rather than lay it out.
inline constexpr int kPromptEditorMaxChars = 700;

// One prompt word: "name" is shown, "key" goes into the prompt. Strict but for "level".
struct PromptWordListItem {
  std::optional<std::int64_t> id;
  std::int64_t level = 0;
  std::optional<QString> name;
  std::optional<QString> key;

  static PromptWordListItem fromJson(const Json& json);
  Json toJson() const;
};

// The prompt list and search calls' data. Strict.
struct PromptWordList {
  std::vector<PromptWordListItem> list;
  std::optional<std::int64_t> page_size;

  static PromptWordList fromJson(const Json& json);
  Json toJson() const;
};

// One loaded page of the prompt editor's word list (kept by the editor, not sent by the service).
struct PromptWordSuperList {
  std::vector<PromptWordListItem> list;
  bool hasMore = false;
  std::int64_t page = 0;
  bool isSuc = false;

  static PromptWordSuperList fromJson(const Json& json);
  Json toJson() const;
};

// The translation call's data.
struct PromptTranslate {
  std::optional<QString> translate;

  static PromptTranslate fromJson(const Json& json);
  Json toJson() const;
};
