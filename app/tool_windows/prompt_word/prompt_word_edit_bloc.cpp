/*
 * Runs the prompt editor: init reads categories and settings, then one word page per sub category
 * is paged into a cache, while the current prompt's words and text are kept in step, searches and
 * translations run, and the result goes back to the window that opened the editor. Event handlers
 * are registered in the constructor; the public methods change the state directly and call
 * refresh() to emit a clone. Tasks that outlive a call take guard() first and stop after any await
 * once it is false. _setPromptEditCtrlText is where the text is cut to maxWordNum and copied into
 * the prompt field.
 */
#include "app/tool_windows/prompt_word/prompt_word_edit_bloc.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/global/build_config.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/grpc/ps_event_client.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/window_methods.h"
#include "app/net/prompt_apis.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/utils/prompt_util.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace prompt_word {
namespace {

using l10n::I18N;
using l10n::LangKey;

// The window that opened the editor from the canvas-extension panel.
constexpr int kExtensionWindowId = 60;

QString promptErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

bool holdsHanCharacter(const QString& text) {
  // Static, so the pattern is built once; one character in the range U+4E00 to U+9FA5 anywhere in
  // the text is enough for a match.
  static const QRegularExpression han(QStringLiteral("[\u4e00-\u9fa5]"));
  return han.match(text).hasMatch();
}

// Counts UTF-16 units: a 510-unit text with a limit of 500 keeps its first 500; a text at or under
// the limit is returned as is.
QString cutToLimit(const QString& text, int limit) { return text.size() > limit ? text.left(limit) : text; }

Json wordsJson(const Words& words) {
  Json list = Json::array();
  for (const PromptWordListItem& word : words) list.push_back(word.toJson());
  return list;
}

// A copy from the record's JSON form, so it shares nothing with the library or search word.
PromptWordListItem copyOf(const PromptWordListItem& word) { return PromptWordListItem::fromJson(word.toJson()); }

// The categories the main window holds; none when it does not answer or answers something unreadable.
QCoro::Task<std::vector<PromptTypeItem>> fetchCategories() {
  try {
    co_return co_await ps_link::GrpcWindowChannel::getPromptTypeList();
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("prompt categories unreadable: ") + promptErrorText(error));
    co_return std::vector<PromptTypeItem>{};
  }
}

// A page holds at most the page size the service names, and never more than the editor takes from
// one page: what comes beyond is left out, so a page of tens of thousands of words (with or without a
// page size) cannot fill the window's memory and lists.
PromptWordList withinPageSize(PromptWordList page, const QString& what) {
  // A missing, zero or negative page size falls back to kMaxPageWords; a named one is capped by
  // it. With a page size of 20 and a cap not below it, a 25-word list logs 5 left out and keeps
  // the first 20.
  const std::int64_t named = page.page_size.value_or(0);
  const std::int64_t size =
      named > 0 ? std::min(named, PromptWordEditBloc::kMaxPageWords) : PromptWordEditBloc::kMaxPageWords;
  if (static_cast<std::int64_t>(page.list.size()) > size) {
    LogX::w(QStringLiteral("%1: %2 words beyond the page size of %3 left out")
                .arg(what)
                .arg(static_cast<std::int64_t>(page.list.size()) - size)
                .arg(size));
    page.list.resize(static_cast<std::size_t>(size));
  }
  return page;
}

// A page of words, or nothing when the service's answer is not a good one.
QCoro::Task<std::optional<PromptWordList>> fetchWordPage(std::int64_t tid, std::int64_t page) {
  try {
    BaseResponse<PromptWordList> answer = co_await PromptApis::getPromptList(tid, page);
    // An answer that is not data-OK falls through to nullopt just as a thrown error does.
    if (answer.isDataOK()) co_return withinPageSize(std::move(*answer.data), QStringLiteral("prompt word page"));
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("prompt word page unreadable: ") + promptErrorText(error));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<PromptWordList>> fetchSearchPage(QString text, std::int64_t page) {
  try {
    BaseResponse<PromptWordList> answer = co_await PromptApis::searchPrompt(std::move(text), page);
    if (answer.isDataOK()) co_return withinPageSize(std::move(*answer.data), QStringLiteral("prompt search page"));
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("prompt search page unreadable: ") + promptErrorText(error));
  }
  co_return std::nullopt;
}

bool isFullPage(const PromptWordList& page) {
  // A full page means more may follow. Without a page size, value_or(0) makes any page, even an
  // empty one, count as full. With a page size of 20, 20 words give true and 12 give false.
  return static_cast<std::int64_t>(page.list.size()) >= page.page_size.value_or(0);
}

// The usage event through the main window, awaited: the editor may close right after it.
QCoro::Task<void> sendUsageLog(QString event, QString value) {
  try {
    // The client is looked up on each call rather than held.
    std::shared_ptr<ps_link::PsEvent> client = services_factory::ofShared<ps_link::PsEvent>();
    const QString data = QString::fromStdString(ps_link::GrpcWindowChannel::aliLogData(event, value).dump());
    co_await client->onEvent(QStringLiteral("sendAliLog"), data);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("usage event not sent: ") + promptErrorText(error));
  }
}

}  // namespace

PromptWordEditBloc::PromptWordEditBloc(const router_wrapper::RouteSettings& settings)
    : ToolWindowBloc(bramble::makeState<PromptWordEditState>(settings)) {
  on<PromptWordEditInitEvent>(&PromptWordEditBloc::_init);
  on<PromptWordEditRefreshEvent>(&PromptWordEditBloc::_onRefresh);
  on<PromptEditWordDel>(&PromptWordEditBloc::_onEditWordDel);
  on<PromptEditWordFresh>(&PromptWordEditBloc::_onEditWordFresh);
  on<PromptSelectAdd>(&PromptWordEditBloc::_onPromptSelectAdd);
  on<PromptSelectFresh>(&PromptWordEditBloc::_onPromptSelectFresh);
  on<PromptChangeTabEvent>(&PromptWordEditBloc::_onPromptChangeTab);
  on<PromptTranslateEvent>(&PromptWordEditBloc::_onPromptTranslateEvent);
  on<PromptHotKeyEvent>(&PromptWordEditBloc::_onPromptHotKeyEvent);
  on<PromptCopyEvent>(&PromptWordEditBloc::_onPromptCopy);
  on<PromptUseEvent>(&PromptWordEditBloc::_onPromptUse);
}

void PromptWordEditBloc::_onRefresh(const PromptWordEditRefreshEvent&, Emitter emitter) { emitter(state()->clone()); }

// Each step is awaited in turn and followed by an isDone check, so a window closed during a step
// gets no further writes. A throw anywhere skips the rest, the first word page included, but the
// state below still turns INITED and is emitted.
QCoro::Task<void> PromptWordEditBloc::_init(const PromptWordEditInitEvent&, Emitter emitter) {
  try {
    std::vector<PromptTypeItem> types = co_await ps_link::GrpcWindowChannel::getPromptTypeList();
    if (emitter.isDone()) co_return;
    state()->promptTypList = std::move(types);
    co_await ai_engine::AIEngineManager::instance().loadFromFile();
    if (emitter.isDone()) co_return;
    co_await photoshop::PhotoshopSettingManager::instance().initConfig();
    if (emitter.isDone()) co_return;
    const bool dragResize = co_await tool_frame::dragResizeEnabled();
    if (emitter.isDone()) co_return;
    state()->isDragResizeEnabled = dragResize;
    // Launched, not awaited: the first emit does not wait for words, and the task calls refresh
    // itself when its page lands.
    base::launch(_getPromptList(), QStringLiteral("the first prompt word page"));
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("select_prompt"), QString());
    _setPromptEditCtrlText();
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("PromptWordEditInitEvent异常") + promptErrorText(error));
    // The error is shown as a toast only in builds set to the test service.
    if (!emitter.isDone() && BuildConfig::get().testService) {
      UIX::of().showToast(QStringLiteral("PromptWordEditInitEvent异常") + promptErrorText(error));
    }
  }
  if (emitter.isDone()) co_return;
  state()->viewStat = bramble::ViewStat::INITED;
  emitter(state()->clone());
}

QCoro::Task<void> PromptWordEditBloc::_getPromptList() {
  // Taken before the first await; every resume checks it, because the bloc may be gone by then.
  const auto alive = guard();
  // The indices of the tap that asked; the fresh list is only read for the sub category they name.
  const int mainIndex = state()->mainTabCurrent;
  const int subIndex = state()->secondTabCurrent;
  const std::vector<PromptTypeItem> types = co_await fetchCategories();
  if (!alive) co_return;
  const std::optional<PromptTypeSubItem> sub = PromptWordEditState::subCategoryAt(types, mainIndex, subIndex);
  // A main category without sub categories, or an index the fresh list no longer has: nothing to load.
  if (!sub || !sub->id) co_return;
  const std::int64_t id = *sub->id;
  {
    WordPageCache& cache = state()->promptListMap;
    if (const PromptWordSuperList* cached = cache.find(id)) {
      // An entry that failed before has page 0 and no words, so it is not loaded and falls through
      // to be fetched again when its tab is chosen.
      const bool loaded = cached->page >= 1 || !cached->list.empty();
      // Written only when it changes: a write gives this state its own copy of the entry's words.
      if (!cached->isSuc) cache[id].isSuc = true;
      if (loaded) co_return;
    }
  }
  std::optional<PromptWordList> page = co_await fetchWordPage(id, 1);
  if (!alive) co_return;
  PromptWordSuperList entry;
  // A failed fetch still stores an entry, with page 0 and hasMore true, so both this tab load and
  // loaMoreList start again from page 1.
  if (page) {
    entry.hasMore = isFullPage(*page);
    entry.list = std::move(page->list);
    entry.page = 1;
    entry.isSuc = true;
  } else {
    entry.hasMore = true;
    entry.page = 0;
    entry.isSuc = false;
  }
  state()->promptListMap.put(id, std::move(entry));
  refresh();
}

QCoro::Task<void> PromptWordEditBloc::_onPromptChangeTab(const PromptChangeTabEvent&, Emitter) {
  // Awaited, so this handler ends only when the tab's load has ended.
  co_await _getPromptList();
}

void PromptWordEditBloc::_onPromptSelectAdd(const PromptSelectAdd& event, Emitter) {
  PromptWordEditState& s = *state();
  if (event.isAdd) {
    PromptWordListItem item = event.item;
    // An added word starts unbracketed whatever level it came with.
    item.level = 0;
    // The new key's length is added to the text's. With 495 units of text, maxWordNum 500 and an
    // 8-unit key, 503 exceeds the limit: a toast shows and nothing changes, not even the search
    // box.
    if (s.currentText().size() + item.key.value_or(QString()).size() > s.maxWordNum) {
      UIX::of().showToast(I18N::text(LangKey::prompt_limit));
      return;
    }
    s.currentWords() << copyOf(item);
  } else {
    // Removes every word with that id, duplicates included.
    s.currentWords().removeIf([&](const PromptWordListItem& word) { return word.id == event.item.id; });
  }
  // Adding or removing a word ends any search: results, paging and the search input are cleared.
  s.showSearch = false;
  s.searchArr = Words{};
  s.searchPage = 0;
  s.promptInputCtrl->setText(QString());
  // After an add the text ends with a comma, ready for the next word.
  _refreshPrompt(event.isAdd);
}

void PromptWordEditBloc::_onPromptSelectFresh(const PromptSelectFresh& event, Emitter) {
  PromptWordEditState& s = *state();
  // Each word with the id moves one level; a word already at maxLevel going up, or at 0 going
  // down, is left alone.
  for (PromptWordListItem& word : s.currentWords()) {
    if (word.id != event.item.id) continue;
    QString key = word.key.value_or(QString());
    if (event.isUp) {
      if (word.level >= s.maxLevel) continue;
      word.level += 1;
      // Up wraps the key: "cat" at level 0 becomes "(cat)" at level 1. Down drops the first and
      // last character, so "(cat)" returns to "cat" and a key shorter than two units becomes
      // empty.
      word.key = QStringLiteral("(") + key + QStringLiteral(")");
    } else {
      if (word.level <= 0) continue;
      word.level -= 1;
      word.key = key.size() >= 2 ? key.mid(1, key.size() - 2) : QString();
    }
  }
  _refreshPrompt(false);
}

void PromptWordEditBloc::_onEditWordFresh(const PromptEditWordFresh&, Emitter) {
  PromptWordEditState& s = *state();
  // The words are rebuilt from the edited text, with the current words also passed to
  // promptStrToArr.
  s.currentWords() = PromptUtil::promptStrToArr(s.currentText(), s.currentWords());
  refresh();
}

void PromptWordEditBloc::_onEditWordDel(const PromptEditWordDel& event, Emitter) {
  PromptWordEditState& s = *state();
  // A chip drawn from an older state may name a position the words no longer have.
  if (event.index < 0 || event.index >= s.currentWords().size()) return;
  s.currentWords().removeAt(event.index);
  // The text is rebuilt from the words left, so the field and the chips agree again.
  s.currentText() = PromptUtil::promptArrToStr(s.currentWords());
  _setPromptEditCtrlText();
  refresh();
}

void PromptWordEditBloc::_onPromptTranslateEvent(const PromptTranslateEvent& event, Emitter) {
  // Launched so the handler returns at once; the answer is applied when it arrives.
  base::launch(translatePrompt(event.text), QStringLiteral("translate a prompt word"));
}

QCoro::Task<void> PromptWordEditBloc::translatePrompt(QString text) {
  const auto alive = guard();
  std::optional<QString> translation;
  try {
    const BaseResponse<PromptTranslate> answer = co_await PromptApis::translatePrompt(text);
    if (answer.isDataOK()) translation = answer.data->translate;
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("prompt translation unreadable: ") + promptErrorText(error));
  }
  if (!alive || !translation) co_return;
  // Applied to the prompt on show when the answer arrives, matched by key.
  const bool chinese = !text.isEmpty() && holdsHanCharacter(text);
  for (PromptWordListItem& word : state()->currentWords()) {
    if (word.key.value_or(QString()) != text) continue;
    if (chinese) {
      word.name = text;
      word.key = *translation;
    } else {
      word.name = *translation;
    }
  }
  _refreshPrompt(false);
}

void PromptWordEditBloc::_onPromptHotKeyEvent(const PromptHotKeyEvent& event, Emitter) {
  PromptWordEditState& s = *state();
  if (event.key == QLatin1String("alt_w")) {
    const QString search = s.promptInputCtrl->text();
    if (search.isEmpty()) return;
    const QString current = s.currentText();
    // The search text is appended after a comma and the whole is cut: "a,b" plus "c" gives
    // "a,b,c"; an empty prompt gives just "c".
    const QString next = cutToLimit(current.isEmpty() ? search : current + QLatin1Char(',') + search, s.maxWordNum);
    s.promptInputCtrl->setText(QString());
    s.showSearch = false;
    s.currentText() = next;
    _setPromptEditCtrlText();
    s.currentWords() = PromptUtil::promptStrToArr(next, s.currentWords());
    refresh();
    // The translation is matched against keys equal to the search text, as just added.
    base::launch(translatePrompt(search), QStringLiteral("translate the searched word"));
  } else if (event.key == QLatin1String("esc")) {
    closeWindow();
  }
}

void PromptWordEditBloc::_onPromptCopy(const PromptCopyEvent&, Emitter) {
  const PromptWordEditState& s = *state();
  // The clipboard may be null; the toast and the log are sent either way.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(s.currentText());
  UIX::of().showToast(I18N::text(LangKey::copy_succ));
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("use_copy"), wordValueOf(s.currentWords()));
}

QCoro::Task<void> PromptWordEditBloc::_onPromptUse(const PromptUseEvent&, Emitter emitter) {
  const PromptWordEditState& s = *state();
  // The log task is created first and awaited only after the prompt has been sent.
  auto logging = sendUsageLog(QStringLiteral("use_prompt"), wordValueOf(s.currentWords()));
  Json message = Json::object();
  // Both the positive and the negative words are sent, whichever kind is shown.
  message["promptArr"] = wordsJson(s.promptArr);
  message["negativePromptArr"] = wordsJson(s.negativePromptArr);
  try {
    // openFrom 1 sends to the main window; any other value sends to the extension window.
    if (s.openFrom == 1) {
      message["openFrom"] = 1;
      multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kRefreshPrompt),
                                                      Json(message.dump()));
    } else {
      multi_window::multiWindowService().invokeMethod(
          kExtensionWindowId, QString::fromLatin1(multi_window::kRefreshPrompt), Json(message.dump()));
    }
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("refresh_prompt not sent: ") + promptErrorText(error));
  }
  // The window's process ends with the window: the usage event must have reached the main window
  // first. Awaiting it also lets the event loop write the message queued above.
  co_await std::move(logging);
  // Closes only while the emitter is live.
  if (emitter.isDone()) co_return;
  closeWindow();
}

void PromptWordEditBloc::_refreshPrompt(bool withComma) {
  PromptWordEditState& s = *state();
  QString text = PromptUtil::promptArrToStr(s.currentWords());
  if (withComma) text += QLatin1Char(',');
  s.currentText() = text;
  _setPromptEditCtrlText();
  refresh();
}

void PromptWordEditBloc::_setPromptEditCtrlText() {
  PromptWordEditState& s = *state();
  s.currentText() = cutToLimit(s.currentText(), s.maxWordNum);
  s.promptController->setText(s.currentText());
}

void PromptWordEditBloc::closeWindow() {
  // A close callback, when set, is used instead of the window controller.
  if (closeWindow_) {
    closeWindow_();
    return;
  }
  if (const auto& controller = state()->windowController) controller->close();
}

void PromptWordEditBloc::switchKind(bool negative) {
  PromptWordEditState& s = *state();
  // Choosing the kind already shown changes nothing and emits nothing.
  if (s.isNegative == negative) return;
  s.isNegative = negative;
  s.promptController->setText(s.currentText());
  refresh();
}

void PromptWordEditBloc::clearCurrentPrompt() {
  PromptWordEditState& s = *state();
  s.currentText() = QString();
  s.promptController->setText(QString());
  s.currentWords() = Words{};
  refresh();
}

void PromptWordEditBloc::editPromptText(const QString& text) {
  PromptWordEditState& s = *state();
  QString t = text;
  // Full-width commas become ASCII ones before the text is cut and split into words.
  t.replace(QStringLiteral("，"), QStringLiteral(","));
  s.currentText() = cutToLimit(t, s.maxWordNum);
  // The words are rebuilt through the event rather than here, so the rebuild runs as a handler.
  add(PromptEditWordFresh{});
}

void PromptWordEditBloc::searchTextChanged(const QString& text) {
  PromptWordEditState& s = *state();
  // The input is written only when it differs from the text given.
  if (s.promptInputCtrl->text() != text) s.promptInputCtrl->setText(text);
  s.searchPage = 0;
  // An empty search clears the results and closes the box without a request.
  if (text.isEmpty()) {
    s.searchArr = Words{};
    s.showSearch = false;
    refresh();
    return;
  }
  base::launch(loadSearchMoreList(), QStringLiteral("search prompt words"));
  // The results of the text before are gone; the box shows that a search runs.
  refresh();
}

QCoro::Task<void> PromptWordEditBloc::loadSearchMoreList() {
  const auto alive = guard();
  const QString text = state()->promptInputCtrl->text();
  if (text.isEmpty()) co_return;
  // Page 0 marks a new search: old results are cleared and this request asks for page 1.
  if (state()->searchPage == 0) state()->searchArr = Words{};
  const std::int64_t page = ++state()->searchPage;
  // Counts searches in flight; it is lowered on return, never below 0.
  ++state()->searchesRunning;
  std::optional<PromptWordList> answer = co_await fetchSearchPage(text, page);
  if (!alive) co_return;
  PromptWordEditState& s = *state();
  s.searchesRunning = std::max(0, s.searchesRunning - 1);
  s.showSearch = true;
  // An answer is used only if the input still holds the text it was for; a stale or failed one
  // resets the page to 0 so the next search starts again from page 1.
  if (answer && text == s.promptInputCtrl->text()) {
    s.searchMore = isFullPage(*answer);
    s.searchArr.reserve(s.searchArr.size() + static_cast<qsizetype>(answer->list.size()));
    for (PromptWordListItem& word : answer->list) s.searchArr << std::move(word);
  } else {
    s.searchPage = 0;
  }
  // A refused answer opens the box too, on its no-result state, rather than leaving the search silent.
  refresh();
}

void PromptWordEditBloc::closeSearch(bool forgetPage) {
  PromptWordEditState& s = *state();
  s.showSearch = false;
  s.searchArr = Words{};
  // With forgetPage false the page is kept, so a later load asks for the page after it.
  if (forgetPage) s.searchPage = 0;
  refresh();
}

void PromptWordEditBloc::selectMainTab(int index) {
  PromptWordEditState& s = *state();
  s.mainTabCurrent = index;
  // A new main tab starts on its first sub category.
  s.secondTabCurrent = 0;
  // The tab load is queued; the refresh emits at once so the tabs redraw before words arrive.
  add(PromptChangeTabEvent{});
  refresh();
}

void PromptWordEditBloc::selectSubTab(int index) {
  state()->secondTabCurrent = index;
  add(PromptChangeTabEvent{});
  refresh();
}

QCoro::Task<void> PromptWordEditBloc::loaMoreList() {
  const auto alive = guard();
  const std::optional<PromptTypeSubItem> sub = state()->chosenSubCategory();
  if (!sub || !sub->id) co_return;
  const std::int64_t id = *sub->id;
  // The entry as the load starts; the pages that arrive are added to it.
  const std::shared_ptr<const PromptWordSuperList> start = state()->promptListMap.snapshot(id);
  // An entry at page 2 asks for page 3, no entry asks for page 1, and an entry with no more pages
  // stops here.
  const std::int64_t page = start ? start->page + 1 : 1;
  if (start && !start->hasMore) co_return;
  std::optional<PromptWordList> answer = co_await fetchWordPage(id, page);
  if (!alive) co_return;
  PromptWordSuperList entry;
  if (answer) {
    entry.list.reserve((start ? start->list.size() : 0) + answer->list.size());
    // The earlier words come first, then the new page's.
    if (start) entry.list.insert(entry.list.end(), start->list.begin(), start->list.end());
    entry.hasMore = isFullPage(*answer);
    std::move(answer->list.begin(), answer->list.end(), std::back_inserter(entry.list));
    entry.page = page;
    entry.isSuc = true;
  } else {
    // A failure keeps the earlier words and page and sets hasMore, so the same page is asked for
    // again next time.
    if (start) entry.list = start->list;
    entry.hasMore = true;
    entry.page = page - 1;
    entry.isSuc = false;
  }
  // Under the sub category the load started for, even when another one is chosen by now.
  state()->promptListMap.put(id, std::move(entry));
  refresh();
}

}  // namespace prompt_word
