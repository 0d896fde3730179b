/*
 * Draws the category navigation of the prompt-word editor: a sideways bar of main category tabs, a
 * row of sub category tabs with a more mark, the word list beneath and a box listing main tabs
 * scrolled out of view. PromptWordTabList is driven by render with the editor's state, places each
 * layer by hand in layoutLayers, rebuilds tabs only when their key changes and forwards taps to
 * the editor bloc. Which main tabs are out of view lives in a small PromptWordTabListBloc:
 * checkTabVisibility reports tabs as shown or hidden, the bloc refreshes on each change, and
 * drawHideBox redraws the box on its stateChanged signal. The box opens when the pointer enters or
 * clicks the more mark and closes when it leaves or clicks the box.
 */
#include "app/tool_windows/prompt_word/prompt_word_tab_list.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_bloc.h"
#include "app/tool_windows/prompt_word/prompt_word_list_view.h"
#include "app/tool_windows/prompt_word/prompt_word_look.h"
#include "app/tool_windows/prompt_word/prompt_word_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"

namespace prompt_word {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using widgets::sdPx;
using widgets::themeColor;

// Used for both measuring and painting, so a tab's fixed width matches the text it paints.
widgets::TextStyle tabTextStyle() {
  return widgets::Font_Semibold_600({.color = themeColor(look::text), .fontSize = sd(look::tabFontSize)});
}

// A tab: a release inside it runs the tap. Selected main tabs carry the accent from top to bottom.
class TabFace : public QWidget {
 public:
  TabFace(const QString& text, bool selectedFill, std::function<void()> onTap)
      : text_(text), selectedFill_(selectedFill), onTap_(std::move(onTap)) {
    setProperty("text", text);
    setCursor(Qt::PointingHandCursor);
    // Measured in logical pixels already; long names end in an ellipsis past the cap.
    const double textWidth = std::min(widgets::measureText(text, tabTextStyle()).width(), sd(look::tabMaxTextWidth));
    // Width is the capped text width plus padding on both sides, rounded up, plus 1; with sd as
    // identity, text 63.2 wide gives ceil(63.2 + 28) + 1 = 93.
    setFixedSize(static_cast<int>(std::ceil(textWidth + 2 * sd(look::tabPaddingH))) + 1, sdPx(look::tabLineHeight));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selectedFill_) {
      // Vertical gradient from the accent start at the top to the accent end at the bottom of the
      // tab.
      QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
      gradient.setColorAt(0, themeColor(look::accentStart));
      gradient.setColorAt(1, themeColor(look::accentEnd));
      painter.setPen(Qt::NoPen);
      painter.setBrush(gradient);
      painter.drawRoundedRect(QRectF(rect()), sd(look::radius), sd(look::radius));
    }
    widgets::paintText(painter, QRectF(rect()).adjusted(sd(look::tabPaddingH), 0, -sd(look::tabPaddingH), 0), text_,
                       tabTextStyle());
  }
  // Accepting the press keeps it from the parent; the tap then fires only on a left release still
  // inside the tab, so dragging off cancels it.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    event->accept();
  }

 private:
  QString text_;
  bool selectedFill_;
  std::function<void()> onTap_;
};

// Bars are hidden and the content keeps its own size, so the area scrolls across content wider
// than itself; the stylesheet keeps area and viewport transparent.
QScrollArea* sidewaysScroll(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(content);
  return scroll;
}

// An out-of-range index or a missing name gives an empty string, so a hidden index left over after
// the category list shrinks draws an empty entry instead of reading past the end.
QString categoryName(const PromptWordEditState& s, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= s.promptTypList.size()) return QString();
  return s.promptTypList[static_cast<std::size_t>(index)].name.value_or(QString());
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deleted later, so a tab whose tap leads to this rebuild is not destroyed while its handler
    // runs.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

}  // namespace

PromptWordTabListBloc::PromptWordTabListBloc(const router_wrapper::RouteSettings& settings)
    : IBloc(bramble::makeState<PromptWordTabListState>(settings)) {
  // Init marks the view as initialised and emits a copy of the state; the onfresh event just emits
  // a copy again.
  on<PromptWordTabListInitEvent>([this](const PromptWordTabListInitEvent&, bramble::Emitter<PromptWordTabListState> e) {
    state()->viewStat = bramble::ViewStat::INITED;
    e(state()->clone());
  });
  on<PromptWordTabListOnfreshEvent>([this](const PromptWordTabListOnfreshEvent&,
                                           bramble::Emitter<PromptWordTabListState> e) { e(state()->clone()); });
}

void PromptWordTabListBloc::tabShown(int index) {
  auto& hidden = state()->hideTabIndexes;
  const auto it = std::find(hidden.begin(), hidden.end(), index);
  // Refreshes only when the index was actually hidden, so scrolling a visible tab around costs no
  // redraw.
  if (it == hidden.end()) return;
  hidden.erase(it);
  refresh();
}

void PromptWordTabListBloc::tabHidden(int index) {
  // The area is being taken down: nothing is left to draw the report.
  if (isClosed()) return;
  auto& hidden = state()->hideTabIndexes;
  // Each index is listed once, however often the tab is reported hidden.
  if (std::find(hidden.begin(), hidden.end(), index) != hidden.end()) return;
  hidden.push_back(index);
  refresh();
}

PromptWordTabList::PromptWordTabList(PromptWordEditBloc* editBloc, const router_wrapper::RouteSettings& settings,
                                     QWidget* parent)
    : QWidget(parent), editBloc_(editBloc), tabBloc_(std::make_unique<PromptWordTabListBloc>(settings)) {
  setObjectName(QStringLiteral("promptTabList"));
  // The rows, list and box are children placed by setGeometry in layoutLayers, not by a layout.
  mainRow_ = new FillBox(themeColor(look::tabBarFill), false, sd(look::radius), this);
  auto* mainContent = new QWidget;
  mainTabs_ = new QHBoxLayout(mainContent);
  mainTabs_->setContentsMargins(sdPx(4), 0, sdPx(4), 0);
  mainTabs_->setSpacing(sdPx(4));
  mainScroll_ = sidewaysScroll(mainContent);
  mainScroll_->setParent(mainRow_);
  mainScroll_->setObjectName(QStringLiteral("promptMainBar"));
  // Every scroll of the main bar rechecks which tabs are in view.
  connect(mainScroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkTabVisibility(); });

  subRow_ = new QWidget(this);
  auto* subLine = new QHBoxLayout(subRow_);
  subLine->setContentsMargins(0, 0, 0, 0);
  subLine->setSpacing(0);
  auto* subContent = new QWidget;
  subTabs_ = new QHBoxLayout(subContent);
  subTabs_->setContentsMargins(0, 0, 0, 0);
  subTabs_->setSpacing(sdPx(6));
  auto* subScroll = sidewaysScroll(subContent);
  // Unlike the main bar, the sub bar's content is stretched to the area, so the trailing stretch
  // fills the row.
  subScroll->setWidgetResizable(true);
  subLine->addWidget(subScroll, 1);
  moreMark_ = new widgets::AssetImage(I18N::img(LangImgKey::ic_prompt_tab2_more_line),
                                      QSizeF(sd(look::moreMarkWidth), sd(look::tabRowHeight)));
  moreMark_->setObjectName(QStringLiteral("promptTabMore"));
  moreMark_->setFixedSize(sdPx(look::moreMarkWidth), sdPx(look::tabRowHeight));
  moreMark_->installEventFilter(this);
  subLine->addWidget(moreMark_);

  list_ = new PromptWordListView(editBloc, this);

  hideBox_ = new QWidget(this);
  hideBox_->setObjectName(QStringLiteral("promptHideBox"));
  hideBox_->setAttribute(Qt::WA_StyledBackground);
  hideBox_->setStyleSheet(QStringLiteral("#promptHideBox { background: rgba(34,34,34,240); border-radius: %1px; "
                                         "border-top-right-radius: 0px; }")
                              .arg(sdPx(look::radius)));
  hideEntries_ = new QVBoxLayout(hideBox_);
  hideEntries_->setContentsMargins(sdPx(12), sdPx(8), sdPx(12), sdPx(8));
  hideEntries_->setSpacing(sdPx(6));
  hideBox_->installEventFilter(this);
  hideBox_->hide();

  // Any change in the tab bloc's state, shown or hidden lists or the box flag, redraws the
  // hidden-tab box.
  connect(tabBloc_.get(), &bramble::BlocBase::stateChanged, this, [this] { drawHideBox(); });
  tabBloc_->add(PromptWordTabListInitEvent{});
}

// Closing first makes tabHidden calls that arrive while the children are torn down return early.
PromptWordTabList::~PromptWordTabList() { tabBloc_->close(); }

void PromptWordTabList::render(const std::shared_ptr<PromptWordEditState>& editState) {
  editState_ = editState;
  const bool hasCategories = editState_ && !editState_->promptTypList.empty();
  mainRow_->setVisible(hasCategories);
  subRow_->setVisible(hasCategories);
  list_->setVisible(hasCategories);
  // Without categories every layer and the box stay hidden and nothing else is drawn.
  if (!hasCategories) {
    hideBox_->hide();
    return;
  }
  PromptWordTabListState& tabs = *tabBloc_->state();
  // On the first build every main tab starts as hidden, e.g. [0,1,2,3,4] for five categories; the
  // deferred visibility check then removes those fully in view. isFirstBuild keeps this from
  // happening again.
  if (tabs.hideTabIndexes.empty() && tabs.isFirstBuild) {
    tabs.isFirstBuild = false;
    for (int i = 0; i < static_cast<int>(editState_->promptTypList.size()); ++i) tabs.hideTabIndexes.push_back(i);
  }
  layoutLayers();
  drawTabs();
  list_->render(*editState_);
  drawHideBox();
  // Deferred to the next turn of the event loop so the new tabs have been laid out before their
  // positions are mapped.
  QTimer::singleShot(0, this, [this] { checkTabVisibility(); });
}

void PromptWordTabList::layoutLayers() {
  const int w = width();
  const int windowWidth = window()->width();
  const int rowHeight = sdPx(look::tabRowHeight);
  mainRow_->setGeometry(0, 0, w, rowHeight);
  // With sd as identity, a window 1237 wide gives (1237 - 37) * 2 / 3 - 80 = 720, then clamped
  // between 80 and this widget's width.
  const int barWidth = std::clamp((windowWidth - sdPx(37)) * 2 / 3 - sdPx(80), sdPx(80), w);
  mainScroll_->setGeometry(0, (rowHeight - sdPx(look::tabLineHeight)) / 2, barWidth, sdPx(look::tabLineHeight));
  subRow_->setGeometry(0, sdPx(look::subRowTop), w, rowHeight);
  const int listTop = sdPx(look::listTop);
  // The list fills the rest of this widget, capped by the window height minus the reserve and
  // never below sdPx(60).
  const int listHeight =
      std::max(sdPx(60), std::min(height() - listTop, window()->height() - sdPx(look::listBottomReserve)));
  list_->setGeometry(0, listTop, w, listHeight);
  hideBox_->adjustSize();
  hideBox_->move(w - hideBox_->width(), rowHeight);
  // Raised so the box draws over the sub row and the list.
  hideBox_->raise();
}

void PromptWordTabList::resizeEvent(QResizeEvent*) {
  // Before the first render there is no state to lay out or draw.
  if (!editState_) return;
  layoutLayers();
  // Rendered again because the tiles' text width follows the window width.
  list_->render(*editState_);
  checkTabVisibility();
}

void PromptWordTabList::drawTabs() {
  const PromptWordEditState& s = *editState_;
  // Rebuilt only when what they show changed, so a redraw keeps the bars' scroll positions.
  QString key = QStringLiteral("%1|%2|").arg(s.mainTabCurrent).arg(s.secondTabCurrent);
  // The key joins the current indexes and every name, e.g. main 1, sub 0 and names A and B give
  // "1|0|A|B|".
  for (const PromptTypeItem& type : s.promptTypList) key += type.name.value_or(QString()) + QLatin1Char('|');
  if (key == drawnTabs_) return;
  drawnTabs_ = key;

  clearLayout(mainTabs_);
  mainTabWidgets_.clear();
  for (int i = 0; i < static_cast<int>(s.promptTypList.size()); ++i) {
    // Each main tab is followed by a separator image, the last one included.
    auto* tab = new TabFace(categoryName(s, i), i == s.mainTabCurrent, [this, i] { tapMain(i); });
    tab->setObjectName(QStringLiteral("promptMainTab"));
    auto* line =
        new widgets::AssetImage(I18N::img(LangImgKey::ic_prompt_tab_item_line), QSizeF(sd(2), sd(look::tabLineHeight)));
    line->setFixedSize(sdPx(2), sdPx(look::tabLineHeight));
    mainTabs_->addWidget(tab);
    mainTabs_->addWidget(line);
    mainTabWidgets_.push_back(tab);
  }
  // The main bar's content is not resized by its area, so it must take its layout's width here for
  // scrolling to work.
  mainScroll_->widget()->adjustSize();

  clearLayout(subTabs_);
  const std::vector<PromptTypeSubItem>* subs = nullptr;
  // An out-of-range main index leaves the sub row holding only the stretch.
  if (s.mainTabCurrent >= 0 && static_cast<std::size_t>(s.mainTabCurrent) < s.promptTypList.size()) {
    subs = &s.promptTypList[static_cast<std::size_t>(s.mainTabCurrent)].sub;
  }
  if (subs) {
    for (int j = 0; j < static_cast<int>(subs->size()); ++j) {
      auto* cell = new QWidget;
      auto* column = new QVBoxLayout(cell);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      auto* tab =
          new TabFace((*subs)[static_cast<std::size_t>(j)].name.value_or(QString()), false, [this, j] { tapSub(j); });
      tab->setObjectName(QStringLiteral("promptSubTab"));
      column->addWidget(tab);
      const QSizeF underline(tab->width(), sd(look::underlineHeight));
      // The chosen sub tab gets an underline as wide as the tab; the others get the same height of
      // blank space.
      if (j == s.secondTabCurrent) {
        auto* mark =
            new widgets::AssetImage(I18N::img(LangImgKey::ic_tab_select_btm_line), underline, widgets::ImageFit::fill);
        mark->setObjectName(QStringLiteral("promptSubTabLine"));
        mark->setFixedSize(underline.toSize());
        column->addWidget(mark);
      } else {
        column->addSpacing(sdPx(look::underlineHeight));
      }
      subTabs_->addWidget(cell);
    }
  }
  // Keeps the sub tabs packed to the left.
  subTabs_->addStretch();
}

void PromptWordTabList::drawHideBox() {
  if (!editState_) return;
  const PromptWordTabListState& tabs = *tabBloc_->state();
  // The box is rebuilt from scratch on every call, in the order the indexes were reported hidden.
  clearLayout(hideEntries_);
  for (int index : tabs.hideTabIndexes) {
    auto* entry = new TabFace(categoryName(*editState_, index), false, [this, index] {
      // Scrolls the main bar until the tab is in view, which through the bar's valueChanged signal
      // also reports it shown; then closes the box and selects the tab.
      if (QScrollBar* bar = mainScroll_->horizontalScrollBar();
          bar && index >= 0 && static_cast<std::size_t>(index) < mainTabWidgets_.size()) {
        mainScroll_->ensureWidgetVisible(mainTabWidgets_[static_cast<std::size_t>(index)], 0, 0);
      }
      setHideBoxShown(false);
      tapMain(index);
    });
    entry->setObjectName(QStringLiteral("promptHiddenTab"));
    hideEntries_->addWidget(entry, 0, Qt::AlignLeft);
  }
  // Shown only when opened and at least one main tab is hidden.
  hideBox_->setVisible(tabs.showHideTabBox && !tabs.hideTabIndexes.empty());
  hideBox_->adjustSize();
  hideBox_->move(width() - hideBox_->width(), sdPx(look::tabRowHeight));
  hideBox_->raise();
}

void PromptWordTabList::setHideBoxShown(bool shown) {
  PromptWordTabListState& tabs = *tabBloc_->state();
  // No refresh when the flag is unchanged, so repeated Enter or release events don't redraw the
  // box.
  if (tabs.showHideTabBox == shown) return;
  tabs.showHideTabBox = shown;
  tabBloc_->refresh();
}

void PromptWordTabList::checkTabVisibility() {
  // An invisible bar, as with no categories, gives no useful positions.
  if (!editState_ || !mainScroll_->isVisible()) return;
  const QRect viewport = mainScroll_->viewport()->rect();
  for (std::size_t i = 0; i < mainTabWidgets_.size(); ++i) {
    QWidget* tab = mainTabWidgets_[i];
    const QRect place(tab->mapTo(mainScroll_->viewport(), QPoint(0, 0)), tab->size());
    // Fully inside counts as shown, fully outside as hidden; a partly visible tab keeps its
    // earlier status.
    if (viewport.contains(place)) {
      tabBloc_->tabShown(static_cast<int>(i));
    } else if (!viewport.intersects(place)) {
      tabBloc_->tabHidden(static_cast<int>(i));
    }
  }
}

bool PromptWordTabList::eventFilter(QObject* watched, QEvent* event) {
  // The event is never consumed; the base filter still passes it on after the box flag changes.
  if (watched == moreMark_ && (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonRelease)) {
    setHideBoxShown(true);
  } else if (watched == hideBox_) {
    if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonRelease) setHideBoxShown(false);
  }
  return QWidget::eventFilter(watched, event);
}

void PromptWordTabList::tapMain(int index) {
  // Taps are ignored once the editor bloc is gone or closed.
  if (!editBloc_ || editBloc_->isClosed()) return;
  // Clearing the key forces drawTabs to rebuild even when the chosen indexes come back the same.
  drawnTabs_.clear();
  editBloc_->selectMainTab(index);
}

void PromptWordTabList::tapSub(int index) {
  if (!editBloc_ || editBloc_->isClosed()) return;
  drawnTabs_.clear();
  editBloc_->selectSubTab(index);
}

}  // namespace prompt_word
