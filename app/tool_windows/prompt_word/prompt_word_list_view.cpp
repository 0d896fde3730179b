/*
 * Builds the word tiles and the paged word list of the prompt-word editor. wordTileMaker turns a
 * word and its optional chosen level into a tile whose taps post select events to the editor bloc.
 * PromptWordListView::render reads the chosen sub category's cache entry, passes the word count
 * and a reader closure to WordFlow::show, and picks a footer. A scroll to the end calls loadMore,
 * which records the sub category in loadingFor_, awaits the bloc's next page in a coroutine, then
 * clears the record and renders again from the bloc's state.
 */
#include "app/tool_windows/prompt_word/prompt_word_list_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_bloc.h"
#include "app/tool_windows/prompt_word/prompt_word_look.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "foundation/base/async.h"

namespace prompt_word {
namespace {

using l10n::I18N;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// The centred spinner row shown under the words while a page is loading.
QWidget* listLoadingItem() {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("promptListLoading"));
  auto* row = new QHBoxLayout(holder);
  row->addWidget(new Spinner(sdPx(look::spinnerSize)), 0, Qt::AlignCenter);
  return holder;
}

// The words of one sub category as the cache holds them when read: none past their end.
WordFlow::WordAt cachedWords(QPointer<PromptWordEditBloc> bloc, std::int64_t id) {
  // Reads the cache at call time rather than at creation, so pages appended later are seen by the
  // same closure; a bloc that is gone or closed, a missing entry, or an index outside 0..size-1
  // gives nullopt (with 20 cached words, index 20 gives nullopt).
  return [bloc, id](int index) -> std::optional<PromptWordListItem> {
    if (!bloc || bloc->isClosed()) return std::nullopt;
    const PromptWordSuperList* entry = bloc->state()->promptListMap.find(id);
    if (!entry || index < 0 || static_cast<std::size_t>(index) >= entry->list.size()) return std::nullopt;
    return entry->list[static_cast<std::size_t>(index)];
  };
}

}  // namespace

int wordTextWidth(const QWidget* view) {
  // Two thirds of the window width minus the reserve, never below sdPx(40); if sdPx leaves its
  // argument unchanged, a 1200 wide window gives 800 - 152 = 648.
  return std::max(sdPx(40), view->window()->width() * 2 / 3 - sdPx(look::wordTextReserve));
}

WordFlow::ItemMaker wordTileMaker(PromptWordEditBloc* owner, const WordTileLook& tileLook, const QString& objectName) {
  return [bloc = QPointer<PromptWordEditBloc>(owner), tileLook, objectName](const PromptWordListItem& word,
                                                                            std::optional<std::int64_t> level) {
    WordItemLook wordLook;
    wordLook.word = word;
    wordLook.chosen = level.has_value();
    wordLook.level = level.value_or(word.level);
    wordLook.maxLevel = tileLook.maxLevel;
    wordLook.maxNameSize = tileLook.maxNameSize;
    wordLook.maxKeySize = tileLook.maxKeySize;
    wordLook.maxTextWidth = tileLook.maxTextWidth;
    // isAdd is fixed when the tile is built, so a tile's tap reflects whether the word was chosen
    // at that moment.
    const bool isAdd = !level;
    wordLook.onTap = [bloc, word, isAdd] {
      if (bloc) bloc->add(PromptSelectAdd(isAdd, word));
    };
    wordLook.onUp = [bloc, word] {
      if (bloc) bloc->add(PromptSelectFresh(true, word));
    };
    wordLook.onDown = [bloc, word] {
      if (bloc) bloc->add(PromptSelectFresh(false, word));
    };
    QWidget* item = wordItem(wordLook);
    if (!objectName.isEmpty()) item->setObjectName(objectName);
    return item;
  };
}

PromptWordListView::PromptWordListView(PromptWordEditBloc* bloc, QWidget* parent) : WordFlow(parent), bloc_(bloc) {
  setObjectName(QStringLiteral("promptWordList"));
  // The signal only starts a load while the last page reported more; loadMore repeats this check
  // for its other callers.
  connect(this, &WordFlow::endReached, this, [this] {
    if (hasMore_) loadMore();
  });
}

void PromptWordListView::showFooter(Footer footer) {
  // An unchanged footer is left alone, so repeated renders don't rebuild the spinner or the
  // failure item.
  if (footer == footer_) return;
  footer_ = footer;
  // Widgets are hidden at once but deleted later: a retry tap calls loadMore, which replaces the
  // footer while the retry's own handler is still running.
  while (QLayoutItem* item = this->footer()->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  if (footer == Footer::loading) this->footer()->addWidget(listLoadingItem(), 0, Qt::AlignHCenter);
  // The loading and none cases end here; only a failure goes on to build the text and retry item.
  if (footer != Footer::failure) return;
  auto* fail = new QWidget;
  fail->setObjectName(QStringLiteral("promptListFail"));
  auto* column = new QVBoxLayout(fail);
  column->setSpacing(sdPx(look::itemGap));
  auto* text = new widgets::TextView(QStringLiteral("加载超时,点击重新加载！"),
                                     widgets::Font_Regular_400(themeColor(look::text), sd(look::failFontSize)));
  column->addWidget(text, 0, Qt::AlignHCenter);
  auto* retry =
      new PillTap(I18N::text(LangKey::retry_load), true, QSize(sdPx(look::retryWidth), sdPx(look::retryHeight)),
                  sd(look::failFontSize), [this] { loadMore(); });
  retry->setObjectName(QStringLiteral("promptListRetry"));
  column->addWidget(retry, 0, Qt::AlignHCenter);
  this->footer()->addWidget(fail, 0, Qt::AlignHCenter);
}

void PromptWordListView::loadMore() {
  // One load at a time across all sub categories, none past the last page, none once the bloc is
  // closed.
  if (loadingFor_ || !hasMore_ || !bloc_ || bloc_->isClosed()) return;
  const auto sub = bloc_->state()->chosenSubCategory();
  if (!sub || !sub->id) return;
  // Recorded before launching so render keeps the loading footer for this id and isLoadingMore
  // reports true.
  loadingFor_ = *sub->id;
  showFooter(Footer::loading);
  base::launch(
      [](QPointer<PromptWordListView> view, QPointer<PromptWordEditBloc> bloc) -> QCoro::Task<void> {
        if (bloc) co_await bloc->loaMoreList();
        if (!view) co_return;
        // Cleared even when the bloc is gone, so a later loadMore is not blocked forever.
        view->loadingFor_.reset();
        if (bloc && !bloc->isClosed()) view->render(*bloc->state());
      }(QPointer<PromptWordListView>(this), QPointer<PromptWordEditBloc>(bloc_)),
      QStringLiteral("the next prompt word page"));
}

void PromptWordListView::render(const PromptWordEditState& s) {
  const auto sub = s.chosenSubCategory();
  // No sub category chosen (a main category without any): the list is empty and loads nothing.
  if (!sub || !sub->id) {
    hasMore_ = false;
    reset();
    showFooter(Footer::none);
    return;
  }
  const std::int64_t id = *sub->id;
  const PromptWordSuperList* entry = s.promptListMap.find(id);
  // A sub category with no cache entry yet counts as a success with more to come, so it shows the
  // loading footer and may ask for pages.
  const bool ok = entry ? entry->isSuc : true;
  hasMore_ = entry ? entry->hasMore : true;
  // A failed entry shows no words even if some are cached.
  const int count = entry && ok ? static_cast<int>(entry->list.size()) : 0;
  const int textWidth = wordTextWidth(this);
  ItemMaker maker = wordTileMaker(bloc_, {.maxLevel = s.maxLevel,
                                          .maxNameSize = sd(look::nameFontSize),
                                          .maxKeySize = sd(look::keyFontSize),
                                          .maxTextWidth = textWidth});
  // The first argument joins id and text width, e.g. id 42 at width 648 gives "42|648", so it
  // differs whenever either changes.
  show(QStringLiteral("%1|%2").arg(id).arg(textWidth), count, cachedWords(bloc_, id), s.chosenLevels(),
       std::move(maker));
  // Failure wins; then an empty list or a page load for this same id shows the spinner. A load
  // running for sub category 7 while 9 is chosen leaves 9 with no footer.
  if (!ok) {
    showFooter(Footer::failure);
  } else if (count == 0 || loadingFor_ == id) {
    showFooter(Footer::loading);
  } else {
    showFooter(Footer::none);
  }
}

}  // namespace prompt_word
