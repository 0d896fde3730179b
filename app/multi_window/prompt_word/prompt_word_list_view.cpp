/*
 * Shows the prompt words of the chosen sub category as a scrolling flow of word items, with a
 * loading or failure item below them. render() rebuilds only when drawnKey() changes and skips
 * rebuilding while a page loads. Scrolling to the bottom and resting there starts loadMore(),
 * which asks the bloc for the next page and then forces one render. Each word item sends its tap
 * and level changes to the bloc as events.
 */
#include "app/multi_window/prompt_word/prompt_word_list_view.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/multi_window/prompt_word/prompt_word_edit_bloc.h"
#include "app/multi_window/prompt_word/prompt_word_look.h"
#include "app/multi_window/prompt_word/prompt_word_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "foundation/base/async.h"

namespace prompt_word {
namespace {

using l10n::I18N;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// A scroll at rest: the list waits this long after the last scroll step before it loads.
constexpr int kScrollSettleMs = 50;

// A centred spinner row, shown alone while a sub category has no words yet and beneath the words
// while the next page loads.
QWidget* listLoadingItem() {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("promptListLoading"));
  auto* row = new QHBoxLayout(holder);
  row->addWidget(new Spinner(sdPx(look::spinnerSize)), 0, Qt::AlignCenter);
  return holder;
}

// Everything that decides what the list shows, so a redraw that changes none of it keeps the
// widgets (and the scroll position) as they are.
QString drawnKey(const PromptWordEditState& s, int width) {
  // Width comes first because item text width derives from it; width 900 with sub category 7
  // starts the key as "900|7", then the entry's fields and, per word, its chosen level or "-".
  QString key = QString::number(width);
  const auto sub = s.chosenSubCategory();
  if (!sub || !sub->id) return key + QStringLiteral("|none");
  key += QStringLiteral("|%1").arg(*sub->id);
  const auto entry = s.promptListMap.find(*sub->id);
  if (entry != s.promptListMap.end()) {
    key += QStringLiteral("|%1|%2|%3|%4")
               .arg(entry->second.list.size())
               .arg(entry->second.page)
               .arg(entry->second.isSuc)
               .arg(entry->second.hasMore);
    for (const PromptWordListItem& word : entry->second.list) {
      const PromptWordListItem* chosen = s.chosenWord(word.id);
      key += chosen ? QStringLiteral(",%1").arg(chosen->level) : QStringLiteral(",-");
    }
  }
  return key;
}

}  // namespace

PromptWordListView::PromptWordListView(PromptWordEditBloc* bloc, QWidget* parent)
    : QScrollArea(parent), bloc_(bloc), content_(new QWidget) {
  setObjectName(QStringLiteral("promptWordList"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(sdPx(look::itemGap));
  auto* words = new QWidget;
  flow_ = new FlowLayout(words, sdPx(look::itemGap), sdPx(look::itemGap));
  column->addWidget(words);
  // The loading and failure items, centred under the words.
  auto* states = new QWidget;
  states_ = new QVBoxLayout(states);
  states_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(states);
  // The stretch keeps the words and states at the top when they are shorter than the view.
  column->addStretch();
  setWidget(content_);
  // Every scroll step restarts the single-shot timer, so loading waits until scrolling has paused
  // for kScrollSettleMs.
  settle_.setSingleShot(true);
  settle_.setInterval(kScrollSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] { loadMore(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PromptWordListView::onScrolled);
}

void PromptWordListView::onScrolled(int value) {
  const QScrollBar* bar = verticalScrollBar();
  // Only the far end asks: a list resting at its start has nothing further in view.
  if (value > 0 && value >= bar->maximum() && hasMore_ && !loadingMore_) settle_.start();
}

void PromptWordListView::loadMore() {
  // The settle timer and the retry button both lead here, so a running load or a finished list
  // ignores further requests.
  if (loadingMore_ || !hasMore_) return;
  loadingMore_ = true;
  states_->addWidget(listLoadingItem(), 0, Qt::AlignHCenter);
  // The view and the bloc can both be destroyed while the page loads, so the coroutine holds them
  // through QPointer and checks each after the await.
  QPointer<PromptWordListView> self(this);
  base::launch(
      [](QPointer<PromptWordListView> view, QPointer<PromptWordEditBloc> bloc) -> QCoro::Task<void> {
        if (bloc) co_await bloc->loaMoreList();
        if (!view) co_return;
        view->loadingMore_ = false;
        // Clearing the key forces the rebuild even when nothing changed, which also removes the
        // spinner added above.
        view->drawn_.clear();
        if (bloc && !bloc->isClosed()) view->render(*bloc->state());
      }(self, QPointer<PromptWordEditBloc>(bloc_)),
      QStringLiteral("the next prompt word page"));
}

void PromptWordListView::render(const PromptWordEditState& s) {
  const int windowWidth = window()->width();
  const QString key = drawnKey(s, windowWidth);
  // While a page loads the spinner must stay; the render after the load catches up on any state
  // missed here.
  if (key == drawn_ || loadingMore_) return;
  drawn_ = key;
  // The position is restored after the rebuild, which would otherwise reset the scroll to the top.
  const int scroll = verticalScrollBar()->value();
  flow_->clear();
  while (QLayoutItem* item = states_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  const auto sub = s.chosenSubCategory();
  // No sub category chosen (a main category without any): the list is empty and loads nothing.
  if (!sub || !sub->id) {
    hasMore_ = false;
    return;
  }
  const auto found = s.promptListMap.find(*sub->id);
  const PromptWordSuperList* entry = found == s.promptListMap.end() ? nullptr : &found->second;
  // No entry yet means the first page is still coming: counted as successful with more to load,
  // and with no words it shows the spinner.
  const bool ok = entry ? entry->isSuc : true;
  hasMore_ = entry ? entry->hasMore : true;
  const std::vector<PromptWordListItem> empty;
  const std::vector<PromptWordListItem>& words = entry ? entry->list : empty;
  if (!ok) {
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
    states_->addWidget(fail, 0, Qt::AlignHCenter);
    return;
  }
  if (words.empty()) {
    states_->addWidget(listLoadingItem(), 0, Qt::AlignHCenter);
    return;
  }
  // Item text gets two thirds of the window less a reserve, never under 40 scaled pixels.
  const int textWidth = std::max(sdPx(40), windowWidth * 2 / 3 - sdPx(look::wordTextReserve));
  QPointer<PromptWordEditBloc> bloc(bloc_);
  for (const PromptWordListItem& word : words) {
    const PromptWordListItem* chosen = s.chosenWord(word.id);
    WordItemLook wordLook;
    wordLook.word = word;
    wordLook.chosen = chosen != nullptr;
    wordLook.level = chosen ? chosen->level : word.level;
    wordLook.maxLevel = s.maxLevel;
    wordLook.maxNameSize = sd(look::nameFontSize);
    wordLook.maxKeySize = sd(look::keyFontSize);
    wordLook.maxTextWidth = textWidth;
    const bool isAdd = chosen == nullptr;
    // isAdd is fixed when drawn; the bloc pointer turns each tap into nothing once the bloc is
    // gone.
    wordLook.onTap = [bloc, word, isAdd] {
      if (bloc) bloc->add(PromptSelectAdd(isAdd, word));
    };
    wordLook.onUp = [bloc, word] {
      if (bloc) bloc->add(PromptSelectFresh(true, word));
    };
    wordLook.onDown = [bloc, word] {
      if (bloc) bloc->add(PromptSelectFresh(false, word));
    };
    flow_->addWidget(wordItem(wordLook));
  }
  // Resizing first makes the scroll range match the new content, so the saved position can be set
  // again.
  content_->adjustSize();
  verticalScrollBar()->setValue(scroll);
}

}  // namespace prompt_word
