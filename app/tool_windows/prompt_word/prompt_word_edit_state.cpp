/*
 * Reads the editor's launch arguments into its state and answers the state's questions about the
 * prompt on show: which words are chosen, at what level, and which sub category the tabs point at.
 * The word library's page cache keeps one shared entry per sub category id and copies an entry
 * only when a state that shares it asks to change it. readArguments runs on the launch JSON, and
 * the two texts are then built from the two word lists so that text and words agree from the
 * start. wordValueOf turns a word list into the usage log's value.
 */
#include "app/tool_windows/prompt_word/prompt_word_edit_state.h"

#include <exception>
#include <limits>

#include "app/utils/prompt_util.h"
#include "foundation/base/json.h"
#include "foundation/log_wrapper/log_x.h"

namespace prompt_word {
namespace {

// An element that is not a word record is left out with a log line: the opener wrote the list and
// one bad element must not keep the editor from opening.
Words launchWords(const Json& arguments, std::string_view key) {
  Words words;
  for (const Json& element : safe_convert::asList(arguments, key)) {
    try {
      words << PromptWordListItem::fromJson(element);
    } catch (const std::exception& error) {
      LogX::w(QStringLiteral("prompt word left out of the launch arguments: ") + QString::fromUtf8(error.what()));
    }
  }
  return words;
}

}  // namespace

const PromptWordSuperList* WordPageCache::find(std::int64_t id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second.get();
}

std::shared_ptr<const PromptWordSuperList> WordPageCache::snapshot(std::int64_t id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second;
}

PromptWordSuperList& WordPageCache::operator[](std::int64_t id) {
  std::shared_ptr<PromptWordSuperList>& entry = entries_[id];
  if (!entry) {
    entry = std::make_shared<PromptWordSuperList>();
  } else if (entry.use_count() > 1) {
    entry = std::make_shared<PromptWordSuperList>(*entry);
  }
  return *entry;
}

void WordPageCache::put(std::int64_t id, PromptWordSuperList entry) {
  // Replaces the entry with a new pointer, so clones and snapshots that held the old one keep it
  // unchanged.
  entries_[id] = std::make_shared<PromptWordSuperList>(std::move(entry));
}

const PromptWordListItem* PromptWordEditState::chosenWord(const std::optional<std::int64_t>& id) const {
  const Words& words = currentWords();
  // Walks backwards so the first match is the last copy when a word appears twice in the list.
  for (auto it = words.crbegin(); it != words.crend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

std::map<std::optional<std::int64_t>, std::int64_t> PromptWordEditState::chosenLevels() const {
  std::map<std::optional<std::int64_t>, std::int64_t> levels;
  // A later copy overwrites an earlier one. Words [id 3 level 2, id 3 level 5] give {3: 5}.
  for (const PromptWordListItem& word : currentWords()) levels[word.id] = word.level;
  return levels;
}

std::optional<PromptTypeSubItem> PromptWordEditState::subCategoryAt(const std::vector<PromptTypeItem>& types,
                                                                    int mainIndex, int subIndex) {
  // The sign is checked before the cast to size_t, because -1 would turn into a huge index and
  // only the size check would catch it.
  if (mainIndex < 0 || static_cast<std::size_t>(mainIndex) >= types.size()) return std::nullopt;
  const std::vector<PromptTypeSubItem>& subs = types[static_cast<std::size_t>(mainIndex)].sub;
  if (subIndex < 0 || static_cast<std::size_t>(subIndex) >= subs.size()) return std::nullopt;
  return subs[static_cast<std::size_t>(subIndex)];
}

void PromptWordEditState::readArguments(const Json& arguments) {
  if (!arguments.is_object()) return;
  const auto negative = arguments.find("isNegative");
  // Anything but a boolean true, such as a missing key or the string "true", leaves the prompt on
  // show as the positive one.
  isNegative = negative != arguments.end() && negative->is_boolean() && negative->get<bool>();
  // Both openers always send an integer; anything else keeps the main window as the opener.
  const auto from = arguments.find("openFrom");
  if (from != arguments.end() && from->is_number_integer()) {
    const std::int64_t value = from->get<std::int64_t>();
    // The range check comes before the narrowing cast. A value such as 2^40 keeps the default of 1
    // instead of wrapping.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
      openFrom = static_cast<int>(value);
    }
  }
  promptArr = launchWords(arguments, "promptArr");
  negativePromptArr = launchWords(arguments, "negativePromptArr");
  // The texts are derived from the word lists, not taken from the arguments.
  promptStr = PromptUtil::promptArrToStr(promptArr);
  negativePromptStr = PromptUtil::promptArrToStr(negativePromptArr);
}

QString wordValueOf(const Words& words) {
  QStringList parts;
  for (const PromptWordListItem& word : words) {
    QString key = word.key.value_or(QString());
    // The order matters. "red hat, x" becomes "red_hat,_x" and then "red_hat _x". A missing key
    // adds an empty part, which leaves two blanks in a row.
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    key.replace(QLatin1Char(','), QLatin1Char(' '));
    parts << key;
  }
  return parts.join(QLatin1Char(' '));
}

}  // namespace prompt_word
