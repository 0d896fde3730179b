#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "app/entity/prompt_type_item.h"
#include "app/entity/prompt_word_list.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "foundation/bramble/i_event.h"

namespace prompt_word {

using Words = QList<PromptWordListItem>;

// The word library's loaded pages per sub category. Every redraw clones the state and one sub
// category may hold tens of thousands of words, so the clones share each entry until one of them
// changes it.
class WordPageCache {
 public:
  std::size_t size() const { return entries_.size(); }
  std::size_t count(std::int64_t id) const { return entries_.count(id); }
  // Throws std::out_of_range when `id` has no entry.
  const PromptWordSuperList& at(std::int64_t id) const { return *entries_.at(id); }
  // Null when `id` has no entry.
  const PromptWordSuperList* find(std::int64_t id) const;
  // The entry as it is now, kept unchanged for a reader that awaits in between; null when none.
  std::shared_ptr<const PromptWordSuperList> snapshot(std::int64_t id) const;
  // This cache's own entry of `id` to change, empty when there was none.
  PromptWordSuperList& operator[](std::int64_t id);
  void put(std::int64_t id, PromptWordSuperList entry);

 private:
  std::map<std::int64_t, std::shared_ptr<PromptWordSuperList>> entries_;
};

// The editor's state. The bloc's current state is the object the view, the tabs and the word list
// write into before they ask for a redraw; each emitted clone is a snapshot of the lists and shares
// the two text controllers. Nothing of it is stored.
class PromptWordEditState : public bramble::CloneableState<PromptWordEditState, tool_frame::ToolWindowState> {
 public:
  using TextCtrl = std::shared_ptr<widgets::TextEditController>;

  static constexpr int kMaxWordNum = kPromptEditorMaxChars;
  static constexpr std::int64_t kMaxLevel = 999999;

  TextCtrl promptInputCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl promptController = std::make_shared<widgets::TextEditController>();
  std::int64_t searchPage = 0;
  bool searchMore = true;
  int maxWordNum = kMaxWordNum;
  std::int64_t maxLevel = kMaxLevel;
  int mainTabCurrent = 0;
  int secondTabCurrent = 0;
  bool isNegative = false;
  QString promptStr;
  QString negativePromptStr;
  Words promptArr;
  Words negativePromptArr;
  std::vector<PromptTypeItem> promptTypList;
  Words searchArr;
  bool showSearch = false;
  // Search pages asked for and not answered yet.
  int searchesRunning = 0;
  WordPageCache promptListMap;
  int openFrom = 1;

  // The prompt being edited and its words.
  QString& currentText() { return isNegative ? negativePromptStr : promptStr; }
  const QString& currentText() const { return isNegative ? negativePromptStr : promptStr; }
  Words& currentWords() { return isNegative ? negativePromptArr : promptArr; }
  const Words& currentWords() const { return isNegative ? negativePromptArr : promptArr; }

  // The last current word with the id; null when no current word has it (or the id is absent).
  const PromptWordListItem* chosenWord(const std::optional<std::int64_t>& id) const;
  bool isSelect(const PromptWordListItem& word) const { return chosenWord(word.id) != nullptr; }
  // Every current word's id with the level of its last copy: what a long list marks its words by.
  std::map<std::optional<std::int64_t>, std::int64_t> chosenLevels() const;

  // The sub category the tabs point at in `types`; none when either index falls outside its list.
  static std::optional<PromptTypeSubItem> subCategoryAt(const std::vector<PromptTypeItem>& types, int mainIndex,
                                                        int subIndex);
  std::optional<PromptTypeSubItem> chosenSubCategory() const {
    return subCategoryAt(promptTypList, mainTabCurrent, secondTabCurrent);
  }

 protected:
  void readArguments(const Json& arguments) override;
};

// The word value of the usage log: each key with blanks turned into "_" and then commas into
// blanks, the keys joined by single blanks.
QString wordValueOf(const Words& words);

class PromptWordEditEvent : public bramble::IEvent {};
class PromptWordEditInitEvent : public PromptWordEditEvent {};
class PromptWordEditRefreshEvent : public PromptWordEditEvent {};
class PromptEditWordDel : public PromptWordEditEvent {
 public:
  explicit PromptEditWordDel(int index) : index(index) {}
  int index;
};
class PromptEditWordFresh : public PromptWordEditEvent {};
class PromptSelectAdd : public PromptWordEditEvent {
 public:
  PromptSelectAdd(bool isAdd, PromptWordListItem item) : isAdd(isAdd), item(std::move(item)) {}
  bool isAdd;
  PromptWordListItem item;
};
class PromptSelectFresh : public PromptWordEditEvent {
 public:
  PromptSelectFresh(bool isUp, PromptWordListItem item) : isUp(isUp), item(std::move(item)) {}
  bool isUp;
  PromptWordListItem item;
};
class PromptChangeTabEvent : public PromptWordEditEvent {};
class PromptTranslateEvent : public PromptWordEditEvent {
 public:
  explicit PromptTranslateEvent(QString text) : text(std::move(text)) {}
  QString text;
};
class PromptHotKeyEvent : public PromptWordEditEvent {
 public:
  explicit PromptHotKeyEvent(QString key) : key(std::move(key)) {}
  QString key;
};
class PromptCopyEvent : public PromptWordEditEvent {};
class PromptUseEvent : public PromptWordEditEvent {};

}  // namespace prompt_word
