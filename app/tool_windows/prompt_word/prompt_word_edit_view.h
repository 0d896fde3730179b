#pragma once

#include <memory>

#include <QString>
#include <QWidget>

#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_view.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_bloc.h"
#include "app/tool_windows/prompt_word/prompt_word_widgets.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace prompt_word {

class PromptWordTabList;

// The editor's screen: on the left the word search over the category tabs and their word list, on
// the right the prompt box of the kind on show with its counter, the chosen words as chips, and
// the copy and use buttons. Alt+W takes the search text as a word and Esc closes the window.
class PromptWordEditView : public tool_frame::ToolWindowViewOf<PromptWordEditBloc> {
  Q_OBJECT
 public:
  PromptWordEditView(std::shared_ptr<multi_window::WindowController> windowController, PromptWordEditBloc* bloc);

  QPlainTextEdit* promptBox() const { return promptBox_; }
  QLineEdit* searchInput() const { return searchInput_; }
  PromptWordTabList* tabList() const { return tabList_; }
  QScrollArea* searchResults() const { return results_; }

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildLeft();
  QWidget* buildRight();
  QWidget* buildKindTab(bool negative);
  void onPromptEdited();
  void renderKindTabs();
  // The texts of the current language, so a language change reaches them at the next drawing.
  void renderTexts();
  void renderChips();
  void renderSearch();
  void clearResultsFooter();
  void placeSearchBox();
  void tapCopyOrUse(bool use);
  void registerHotkeys();

  QWidget* left_ = nullptr;
  QLineEdit* searchInput_ = nullptr;
  QWidget* categoryArea_ = nullptr;
  PromptWordTabList* tabList_ = nullptr;
  QWidget* searchMask_ = nullptr;
  QWidget* resultBox_ = nullptr;
  WordFlow* results_ = nullptr;
  QWidget* searchSpinner_ = nullptr;
  QWidget* noResult_ = nullptr;
  QWidget* positiveTab_ = nullptr;
  QWidget* negativeTab_ = nullptr;
  QPlainTextEdit* promptBox_ = nullptr;
  QLabel* counter_ = nullptr;
  QWidget* copyButton_ = nullptr;
  QWidget* useButton_ = nullptr;
  QWidget* noResultText_ = nullptr;
  QScrollArea* chipScroll_ = nullptr;
  FlowLayout* chipFlow_ = nullptr;
  QString drawnChips_;
  bool syncingPrompt_ = false;
  bool loadingResults_ = false;
};

// Tool window 50.
using PromptWordEditPage = tool_frame::ToolWindowPage<PromptWordEditBloc, PromptWordEditView, PromptWordEditInitEvent>;

}  // namespace prompt_word
