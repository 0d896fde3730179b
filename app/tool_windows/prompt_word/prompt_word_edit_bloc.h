#pragma once

#include <cstdint>
#include <functional>

#include <QCoroTask>
#include <QString>

#include "app/tool_windows/frame/tool_window_bloc.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_state.h"
#include "foundation/router_wrapper/route_settings.h"

namespace prompt_word {

// The prompt-word editor's logic: the two prompts as texts and as words, the word library's page
// cache per sub category, the word search and the hand-back to the window that opened the editor.
// The screen parts write light changes (kind on show, search text, tab indices) through the public
// operations below, which redraw through refresh().
class PromptWordEditBloc : public tool_frame::ToolWindowBloc<PromptWordEditEvent, PromptWordEditState> {
 public:
  using Emitter = bramble::Emitter<PromptWordEditState>;
  // Closes this window; the default goes through the state's window controller.
  using CloseWindow = std::function<void()>;

  // The most words the editor keeps from one page of the list or the search, whatever page size the
  // answer names or leaves out: the requests name no size, so this is the client's own bound. The
  // lists make their items only as the scroll nears them, so a page this long stays light.
  static constexpr std::int64_t kMaxPageWords = 5000;

  explicit PromptWordEditBloc(const router_wrapper::RouteSettings& settings);

  void refresh() override { add(PromptWordEditRefreshEvent{}); }

  // Translates one word text and renames or re-keys the current words that carry it.
  QCoro::Task<void> translatePrompt(QString text);

  // Kind tabs: puts the other prompt into the prompt box; nothing when it is already on show.
  void switchKind(bool negative);
  // Clear control: empties the prompt on show, text and words.
  void clearCurrentPrompt();
  // Prompt box: the user's new text, stored as the current text (full-width commas as ",", at
  // most 700 characters) before the words are read from it.
  void editPromptText(const QString& text);

  // Search input: every change starts the search again at page 1; an empty text closes it.
  void searchTextChanged(const QString& text);
  // The next page of results for the search text. An answer for a text that is no longer the
  // search text is dropped.
  QCoro::Task<void> loadSearchMoreList();
  // A tap outside the results (mask) or on the box outside the items (box, which also forgets
  // the page count).
  void closeSearch(bool forgetPage);

  // Category tabs: a tap on main tab i (the sub selection goes back to 0) or on sub tab j.
  void selectMainTab(int index);
  void selectSubTab(int index);
  // The word list: the next page of the chosen sub category into the page cache.
  QCoro::Task<void> loaMoreList();

  // For a test that watches the window close instead of closing a real one.
  void setCloseWindow(CloseWindow closeWindow) { closeWindow_ = std::move(closeWindow); }

 private:
  QCoro::Task<void> _init(const PromptWordEditInitEvent& event, Emitter emitter);
  void _onRefresh(const PromptWordEditRefreshEvent& event, Emitter emitter);
  void _onEditWordDel(const PromptEditWordDel& event, Emitter emitter);
  void _onEditWordFresh(const PromptEditWordFresh& event, Emitter emitter);
  void _onPromptSelectAdd(const PromptSelectAdd& event, Emitter emitter);
  void _onPromptSelectFresh(const PromptSelectFresh& event, Emitter emitter);
  QCoro::Task<void> _onPromptChangeTab(const PromptChangeTabEvent& event, Emitter emitter);
  void _onPromptTranslateEvent(const PromptTranslateEvent& event, Emitter emitter);
  void _onPromptHotKeyEvent(const PromptHotKeyEvent& event, Emitter emitter);
  void _onPromptCopy(const PromptCopyEvent& event, Emitter emitter);
  QCoro::Task<void> _onPromptUse(const PromptUseEvent& event, Emitter emitter);

  // The first page of the chosen sub category, unless the cache holds it already.
  QCoro::Task<void> _getPromptList();
  void _refreshPrompt(bool withComma);
  void _setPromptEditCtrlText();
  void closeWindow();

  CloseWindow closeWindow_;
};

}  // namespace prompt_word
