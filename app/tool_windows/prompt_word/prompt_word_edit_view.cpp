/*
 * Builds and redraws the prompt-word editor's window: on the left the search field over the
 * category tabs, and on the right the prompt box with its kind tabs, the chips of the words
 * chosen, and the copy and use buttons. Widget signals and taps go to the bloc's public operations
 * or events, and render() then repaints every part from the bloc's current state. The two text
 * controllers in the state are mirrored both ways with the search field and the prompt box, and
 * the syncingPrompt_ flag keeps an echo from being taken as a user edit. The search mask and
 * result box float over the category area, and the event filter places them again whenever that
 * area is resized.
 */
#include "app/tool_windows/prompt_word/prompt_word_edit_view.h"

#include <algorithm>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/tool_windows/prompt_word/prompt_word_list_view.h"
#include "app/tool_windows/prompt_word/prompt_word_look.h"
#include "app/tool_windows/prompt_word/prompt_word_tab_list.h"
#include "app/tool_windows/prompt_word/prompt_word_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/ui_services/hotkey_service.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/scale_tap.h"

namespace prompt_word {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// HexArgb gives "#AARRGGBB", which keeps the alpha in the style sheets below.
QString cssColor(QRgb value) { return QColor::fromRgba(value).name(QColor::HexArgb); }

// A kind tab: the one on show takes the prompt box's colour and joins it; the other is framed.
class KindFace : public QWidget {
 public:
  explicit KindFace(QString text) : text_(std::move(text)) {
    setFixedSize(sdPx(look::kindTabWidth), sdPx(look::kindTabHeight));
  }
  void setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    update();
  }
  void setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = sd(look::radius);
    // Half-pixel insets keep the 1 px frame on whole pixels. The bottom is not inset because that
    // edge is drawn past the widget anyway.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
    QPainterPath path;
    // The path reaches r below the widget and is clipped to it, so only the top corners are
    // rounded and the bottom edge meets the prompt box straight.
    path.addRoundedRect(box.adjusted(0, 0, 0, r), r, r);
    painter.setClipRect(rect());
    if (active_) {
      painter.fillPath(path, themeColor(look::boxFill));
    } else {
      painter.fillPath(path, themeColor(look::pageFill));
      painter.setPen(QPen(themeColor(look::frameLine), 1));
      painter.drawPath(path);
    }
    widgets::paintText(
        painter, QRectF(rect()), text_,
        widgets::Font_Semibold_600({.color = themeColor(look::text), .fontSize = sd(look::kindFontSize)}));
  }

 private:
  QString text_;
  bool active_ = false;
};

// A layer that takes every tap on it.
class TapLayer : public QWidget {
 public:
  TapLayer(QWidget* parent, std::function<void()> onTap) : QWidget(parent), onTap_(std::move(onTap)) {}

 protected:
  // Accepting the press makes the release come to this layer, and nothing beneath it sees the
  // click.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left-button release runs the tap; other buttons are still taken so that they do not
    // reach the widgets below.
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
    event->accept();
  }

 private:
  std::function<void()> onTap_;
};

// The result box: a dark box with a shadow; a tap on it outside the items closes the search.
class ResultBox : public TapLayer {
 public:
  using TapLayer::TapLayer;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(look::resultBoxFill));
    painter.drawRoundedRect(QRectF(rect()), sd(look::radius), sd(look::radius));
  }
};

QScrollArea* verticalScroll(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector also clears the viewport's inner widget, so the framed background shows
  // through.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(content);
  return scroll;
}

QWidget* framed(QWidget* inner, QRgb fill) {
  auto* frame = new QWidget;
  frame->setAttribute(Qt::WA_StyledBackground);
  // The ID selector keeps the border and radius on this frame alone; a plain type selector would
  // pass them on to every child widget.
  frame->setObjectName(QStringLiteral("promptFrame"));
  frame->setStyleSheet(QStringLiteral("#promptFrame { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(cssColor(fill), cssColor(look::frameLine))
                           .arg(sdPx(look::radius)));
  auto* layout = new QVBoxLayout(frame);
  const int m = sdPx(look::margin);
  layout->setContentsMargins(m, m, m, m);
  layout->addWidget(inner);
  return frame;
}

}  // namespace

PromptWordEditView::PromptWordEditView(std::shared_ptr<multi_window::WindowController> windowController,
                                       PromptWordEditBloc* bloc)
    : ToolWindowViewOf(std::move(windowController), bloc,
                       {.title = [] { return I18N::text(LangKey::prompt_word_edit); },
                        .pointer = Qt::DragLinkCursor,
                        .tellMainOnFocus = false}) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("promptWordBody"));
  body->setAttribute(Qt::WA_StyledBackground);
  body->setStyleSheet(QStringLiteral("#promptWordBody { background: %1; }").arg(cssColor(look::pageFill)));
  auto* row = new QHBoxLayout(body);
  const int m = sdPx(look::margin);
  row->setContentsMargins(m, m, m, m);
  row->setSpacing(sdPx(look::paneGap));
  // The left pane takes 65 parts of the row's spare width and the right pane 35.
  row->addWidget(buildLeft(), 65);
  row->addWidget(buildRight(), 35);
  registerHotkeys();
  setBody(body);
}

QWidget* PromptWordEditView::buildLeft() {
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(sdPx(look::margin));

  auto* search = new FillBox(themeColor(look::searchFill), false, sd(look::radius));
  search->setFixedHeight(sdPx(look::searchHeight));
  auto* searchRow = new QHBoxLayout(search);
  searchRow->setContentsMargins(sdPx(12), 0, sdPx(12), 0);
  searchRow->setSpacing(sdPx(8));
  auto* icon = new widgets::AssetImage(I18N::img(LangImgKey::ic_prompt_search),
                                       QSizeF(sd(look::searchIcon), sd(look::searchIcon)));
  icon->setFixedSize(sdPx(look::searchIcon), sdPx(look::searchIcon));
  searchRow->addWidget(icon);
  searchInput_ = new QLineEdit;
  searchInput_->setObjectName(QStringLiteral("promptSearchInput"));
  searchInput_->setFrame(false);
  searchInput_->setPlaceholderText(I18N::text(LangKey::prompt_search_tip));
  searchInput_->setFont(widgets::Font_Regular_400(themeColor(look::searchText), sd(look::searchFontSize)).font());
  searchInput_->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(cssColor(look::searchText)));
  // The field starts from the controller's text, so a search text that is already stored shows up
  // when the window opens.
  searchInput_->setText(bloc()->state()->promptInputCtrl->text());
  // textEdited fires only for user input, not for setText, so the mirror from the controller below
  // cannot loop back into a new search.
  connect(searchInput_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!bloc()->isClosed()) bloc()->searchTextChanged(text);
  });
  connect(bloc()->state()->promptInputCtrl.get(), &widgets::TextEditController::textChanged, searchInput_,
          [this](const QString& text) {
            // Text is written only when it differs, which keeps the cursor where it is while the
            // user types.
            if (searchInput_->text() != text) searchInput_->setText(text);
          });
  searchRow->addWidget(searchInput_, 1);
  column->addWidget(search);

  categoryArea_ = new QWidget;
  categoryArea_->setObjectName(QStringLiteral("promptCategoryArea"));
  // Resizes of the category area are watched so the floating result box can follow it; see
  // eventFilter.
  categoryArea_->installEventFilter(this);
  auto* stack = new QVBoxLayout(categoryArea_);
  stack->setContentsMargins(0, 0, 0, 0);
  tabList_ = new PromptWordTabList(bloc(), bloc()->state()->settings.value_or(router_wrapper::RouteSettings{}));
  stack->addWidget(tabList_);
  // The mask and the box are children of the category area but are not in its layout, so they
  // float over the tab list.
  searchMask_ = new TapLayer(categoryArea_, [this] {
    if (!bloc()->isClosed()) bloc()->closeSearch(false);
  });
  searchMask_->setObjectName(QStringLiteral("promptSearchMask"));
  searchMask_->hide();
  resultBox_ = new ResultBox(categoryArea_, [this] {
    if (!bloc()->isClosed()) bloc()->closeSearch(true);
  });
  resultBox_->setObjectName(QStringLiteral("promptSearchBox"));
  auto* shadow = new QGraphicsDropShadowEffect(resultBox_);
  shadow->setBlurRadius(sd(12));
  shadow->setOffset(0, sd(2));
  shadow->setColor(themeColor(look::resultShadow));
  resultBox_->setGraphicsEffect(shadow);
  auto* boxLayout = new QVBoxLayout(resultBox_);
  const int pad = sdPx(look::margin);
  boxLayout->setContentsMargins(pad, pad, pad, pad);
  results_ = new WordFlow;
  results_->setObjectName(QStringLiteral("promptSearchResults"));
  connect(results_, &WordFlow::endReached, this, [this] {
    // loadingResults_ lets one page load run at a time, however often the list reports its end.
    // searchMore stops the loads after the last page.
    if (loadingResults_ || bloc()->isClosed() || !state()->searchMore) return;
    loadingResults_ = true;
    results_->footer()->addWidget(new Spinner(sdPx(look::spinnerSize)), 0, Qt::AlignHCenter);
    // The view and the bloc are held by QPointer because either may be destroyed while the page
    // loads. The spinner is removed only if the view still exists, and the redraw runs only if the
    // bloc is open.
    base::launch(
        [](QPointer<PromptWordEditView> view, QPointer<PromptWordEditBloc> owner) -> QCoro::Task<void> {
          if (owner) co_await owner->loadSearchMoreList();
          if (!view) co_return;
          view->loadingResults_ = false;
          view->clearResultsFooter();
          if (owner && !owner->isClosed()) owner->refresh();
        }(QPointer<PromptWordEditView>(this), QPointer<PromptWordEditBloc>(bloc())),
        QStringLiteral("the next search page"));
  });
  boxLayout->addWidget(results_);
  noResult_ = new QWidget;
  noResult_->setObjectName(QStringLiteral("promptNoResult"));
  // Taps pass through the no-result picture to the result box, so they still close the search.
  noResult_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* noColumn = new QVBoxLayout(noResult_);
  auto* noImage = new widgets::AssetImage(I18N::img(LangImgKey::ic_prompt_no_search),
                                          QSizeF(sd(look::noSearchImage), sd(look::noSearchImage)));
  noImage->setFixedSize(sdPx(look::noSearchImage), sdPx(look::noSearchImage));
  noColumn->addStretch();
  noColumn->addWidget(noImage, 0, Qt::AlignHCenter);
  auto* noText = new widgets::TextView(I18N::text(LangKey::search_no_tip),
                                       widgets::Font_Regular_400(themeColor(look::hint), sd(look::searchFontSize)));
  noResultText_ = noText;
  noColumn->addWidget(noText, 0, Qt::AlignHCenter);
  noColumn->addStretch();
  boxLayout->addWidget(noResult_);
  // The box starts hidden and only renderSearch shows it, when the state says the search is open.
  resultBox_->hide();
  column->addWidget(categoryArea_, 1);

  left_ = new QWidget;
  left_->setLayout(column);
  return framed(left_, look::pageFill);
}

QWidget* PromptWordEditView::buildKindTab(bool negative) {
  auto* face = new KindFace(I18N::text(negative ? LangKey::negative : LangKey::positive));
  auto* tap = new widget_collections::CommonTap(
      [this, negative] {
        if (!bloc()->isClosed()) bloc()->switchKind(negative);
      },
      face);
  tap->setFixedSize(face->size());
  tap->setObjectName(negative ? QStringLiteral("promptKindNegative") : QStringLiteral("promptKindPositive"));
  // The property holds the tab's label, and renderTexts keeps it current after a change of
  // language.
  tap->setProperty("text", I18N::text(negative ? LangKey::negative : LangKey::positive));
  return tap;
}

QWidget* PromptWordEditView::buildRight() {
  auto* right = new QWidget;
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(sdPx(look::margin));

  auto* editor = new QWidget;
  auto* editorColumn = new QVBoxLayout(editor);
  editorColumn->setContentsMargins(0, 0, 0, 0);
  editorColumn->setSpacing(0);
  auto* kinds = new QHBoxLayout;
  kinds->setSpacing(0);
  positiveTab_ = buildKindTab(false);
  negativeTab_ = buildKindTab(true);
  kinds->addWidget(positiveTab_);
  kinds->addWidget(negativeTab_);
  kinds->addStretch();
  editorColumn->addLayout(kinds);
  auto* box = new FillBox(themeColor(look::boxFill), false, sd(look::radius));
  auto* boxColumn = new QVBoxLayout(box);
  // The right margin is wider than the others and leaves room beside the text.
  boxColumn->setContentsMargins(sdPx(6), sdPx(6), sdPx(10), sdPx(6));
  promptBox_ = new QPlainTextEdit;
  promptBox_->setObjectName(QStringLiteral("promptEditInput"));
  promptBox_->setFrameShape(QFrame::NoFrame);
  promptBox_->setPlaceholderText(I18N::text(LangKey::prompt_edit_tip));
  promptBox_->setFont(widgets::Font_Regular_400(themeColor(look::text), sd(look::promptFontSize)).font());
  promptBox_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(cssColor(look::text)));
  promptBox_->setPlainText(bloc()->state()->promptController->text());
  // textChanged also fires when the text is set in code, which is why onPromptEdited checks
  // syncingPrompt_ first.
  connect(promptBox_, &QPlainTextEdit::textChanged, this, [this] { onPromptEdited(); });
  connect(bloc()->state()->promptController.get(), &widgets::TextEditController::textChanged, promptBox_,
          [this](const QString& text) {
            if (promptBox_->toPlainText() == text) return;
            // The flag keeps this write from the controller from being handled as a user edit and
            // sent back to the bloc.
            syncingPrompt_ = true;
            promptBox_->setPlainText(text);
            promptBox_->moveCursor(QTextCursor::End);
            syncingPrompt_ = false;
          });
  boxColumn->addWidget(promptBox_, 1);
  auto* corner = new QHBoxLayout;
  corner->addStretch();
  counter_ = new QLabel;
  counter_->setObjectName(QStringLiteral("promptCounter"));
  counter_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look::hint)));
  counter_->setFont(widgets::Font_Regular_400(themeColor(look::hint), sd(look::counterFontSize)).font());
  corner->addWidget(counter_);
  auto* clearImage = new widgets::AssetImage(I18N::img(LangImgKey::ic_prompt_delete),
                                             QSizeF(sd(look::clearIcon), sd(look::clearIcon)));
  clearImage->setFixedSize(sdPx(look::clearIcon), sdPx(look::clearIcon));
  auto* clear = new widget_collections::CommonTap(
      [this] {
        if (!bloc()->isClosed()) bloc()->clearCurrentPrompt();
      },
      clearImage);
  clear->setFixedSize(clearImage->size());
  clear->setObjectName(QStringLiteral("promptClear"));
  corner->addWidget(clear);
  boxColumn->addLayout(corner);
  editorColumn->addWidget(box, 1);
  column->addWidget(editor, 1);

  auto* chips = new QWidget;
  chipFlow_ = new FlowLayout(chips, sdPx(look::chipGap), sdPx(look::chipGap));
  chipScroll_ = verticalScroll(chips);
  chipScroll_->setObjectName(QStringLiteral("promptChips"));
  // The chip pane takes two stretch parts against the editor's one, so it gets two thirds of the
  // column's spare height.
  column->addWidget(framed(chipScroll_, look::pageFill), 2);

  auto* buttons = new QWidget;
  buttons->setFixedHeight(sdPx(look::buttonRowHeight));
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setSpacing(sdPx(look::buttonGap));
  buttonRow->addStretch();
  auto* copy = new PillTap(I18N::text(LangKey::copy_1), false, QSize(sdPx(look::copyWidth), sdPx(look::copyHeight)),
                           sd(look::buttonFontSize), [this] { tapCopyOrUse(false); });
  copy->setObjectName(QStringLiteral("promptCopy"));
  copyButton_ = copy;
  auto* use =
      new PillTap(I18N::text(LangKey::use_prompt_word), true, QSize(sdPx(look::useWidth), sdPx(look::useHeight)),
                  sd(look::buttonFontSize), [this] { tapCopyOrUse(true); });
  use->setObjectName(QStringLiteral("promptUse"));
  useButton_ = use;
  buttonRow->addWidget(copy);
  buttonRow->addWidget(use);
  buttonRow->addStretch();
  column->addWidget(buttons);
  return right;
}

void PromptWordEditView::registerHotkeys() {
  // The hotkeys hold the bloc weakly, so a key pressed after the bloc is gone does nothing.
  QPointer<PromptWordEditBloc> owner(bloc());
  HotkeyService& service = HotkeyService::current();
  service.register_(this, {Qt::Key_W, Qt::AltModifier},
                    [owner] {
                      if (owner) owner->add(PromptHotKeyEvent(QStringLiteral("alt_w")));
                    },
                    {});
  service.register_(this, {Qt::Key_Escape, Qt::NoModifier},
                    [owner] {
                      if (owner) owner->add(PromptHotKeyEvent(QStringLiteral("esc")));
                    },
                    {});
}

void PromptWordEditView::onPromptEdited() {
  // Edits written by the view itself, and edits after the bloc has closed, are ignored.
  if (syncingPrompt_ || bloc()->isClosed()) return;
  QString text = promptBox_->toPlainText();
  const int limit = state()->maxWordNum;
  // The box refuses what goes past the limit, typed or pasted.
  if (text.size() > limit) {
    // With a limit of 700, a paste that makes the text 750 characters long keeps only the first
    // 700, and the cursor goes to the end.
    text = text.left(limit);
    syncingPrompt_ = true;
    promptBox_->setPlainText(text);
    promptBox_->moveCursor(QTextCursor::End);
    syncingPrompt_ = false;
  }
  // The controller keeps the text as typed; the bloc's current text takes ASCII commas.
  syncingPrompt_ = true;
  state()->promptController->setText(text);
  syncingPrompt_ = false;
  bloc()->editPromptText(text);
}

void PromptWordEditView::tapCopyOrUse(bool use) {
  if (bloc()->isClosed()) return;
  // An empty prompt only shows a toast; no copy or use event is sent.
  if (state()->currentText().isEmpty()) {
    UIX::of().showToast(I18N::text(LangKey::copy_fail_prompt));
    return;
  }
  if (use) {
    bloc()->add(PromptUseEvent{});
  } else {
    bloc()->add(PromptCopyEvent{});
  }
}

void PromptWordEditView::render() {
  const PromptWordEditState& s = *state();
  renderTexts();
  renderKindTabs();
  // The counter shows the prompt's length against the limit, for example "120/700 |".
  counter_->setText(QStringLiteral("%1/%2 |").arg(s.currentText().size()).arg(s.maxWordNum));
  renderChips();
  tabList_->render(state());
  renderSearch();
}

void PromptWordEditView::renderTexts() {
  // Every label is read again on each redraw, so a change of language shows without rebuilding the
  // window.
  searchInput_->setPlaceholderText(I18N::text(LangKey::prompt_search_tip));
  promptBox_->setPlaceholderText(I18N::text(LangKey::prompt_edit_tip));
  static_cast<PillTap*>(copyButton_)->setText(I18N::text(LangKey::copy_1));
  static_cast<PillTap*>(useButton_)->setText(I18N::text(LangKey::use_prompt_word));
  static_cast<widgets::TextView*>(noResultText_)->setText(I18N::text(LangKey::search_no_tip));
  const auto kind = [](QWidget* tab, LangKey key) {
    tab->setProperty("text", I18N::text(key));
    // The tab's child is the KindFace made in buildKindTab, and only that face draws the text.
    static_cast<KindFace*>(static_cast<widget_collections::ScaleTap*>(tab)->child())->setText(I18N::text(key));
  };
  kind(positiveTab_, LangKey::positive);
  kind(negativeTab_, LangKey::negative);
}

void PromptWordEditView::renderKindTabs() {
  const bool negative = state()->isNegative;
  static_cast<KindFace*>(static_cast<widget_collections::ScaleTap*>(positiveTab_)->child())->setActive(!negative);
  static_cast<KindFace*>(static_cast<widget_collections::ScaleTap*>(negativeTab_)->child())->setActive(negative);
}

void PromptWordEditView::renderChips() {
  const PromptWordEditState& s = *state();
  const int windowWidth = window()->width();
  // The key holds the window width, the kind and each word's key and name. If none of them
  // changed, the chips are left as they are; a change of width alone rebuilds them, because the
  // chip width depends on it.
  QString key = QStringLiteral("%1|%2").arg(windowWidth).arg(s.isNegative);
  for (const PromptWordListItem& word : s.currentWords()) {
    key += QLatin1Char('|') + word.key.value_or(QString()) + QLatin1Char('/') + word.name.value_or(QString());
  }
  if (key == drawnChips_) return;
  drawnChips_ = key;
  chipFlow_->clear();
  // With a window 900 px wide, a chip may be 300 px minus the reserve, and never less than 40
  // scaled pixels.
  const int chipWidth = std::max(sdPx(40), windowWidth / 3 - sdPx(look::chipReserve));
  QPointer<PromptWordEditBloc> owner(bloc());
  const QColor white = themeColor(look::text);
  for (int i = 0; i < s.currentWords().size(); ++i) {
    const PromptWordListItem& word = s.currentWords()[i];
    auto* chip = new QWidget;
    chip->setObjectName(QStringLiteral("promptChip"));
    chip->setProperty("text", word.key.value_or(QString()));
    auto* chipColumn = new QVBoxLayout(chip);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    chipColumn->setSpacing(sdPx(2));
    auto* upper = new FillBox(themeColor(look::chipFill), false, sd(look::radius));
    auto* upperRow = new QHBoxLayout(upper);
    upperRow->setContentsMargins(sdPx(8), sdPx(4), sdPx(4), sdPx(4));
    upperRow->setSpacing(sdPx(4));
    upperRow->addWidget(new FitText(word.key.value_or(QString()), white, sd(look::chipFontSize), sd(look::minFontSize),
                                    look::maxTextLines, chipWidth));
    // The delete event carries the chip's index. That index stays correct because the chips are
    // rebuilt whenever the word list changes.
    QWidget* close = iconButton(LangImgKey::ic_prompt_right_close, look::chipIcon, [owner, i] {
      if (owner) owner->add(PromptEditWordDel(i));
    });
    close->setObjectName(QStringLiteral("promptChipClose"));
    upperRow->addWidget(close, 0, Qt::AlignTop);
    chipColumn->addWidget(upper);
    auto* lower = new QHBoxLayout;
    lower->setSpacing(sdPx(4));
    const bool unnamed = word.name.value_or(QString()).isEmpty();
    const QString text = word.key.value_or(QString());
    // The key and whether the word has a name are taken when the chip is built. Only a word
    // without a name asks for a translation; on a named word the tap does nothing.
    QWidget* translate = iconButton(LangImgKey::ic_prompt_translate, look::chipIcon, [owner, unnamed, text] {
      if (owner && unnamed) owner->add(PromptTranslateEvent(text));
    });
    translate->setObjectName(QStringLiteral("promptChipTranslate"));
    lower->addWidget(translate, 0, Qt::AlignTop);
    auto* name = new FitText(word.name.value_or(QString()), white, sd(look::chipFontSize), sd(look::minFontSize),
                             look::maxTextLines, std::max(1, chipWidth - 1));
    name->setObjectName(QStringLiteral("promptChipName"));
    lower->addWidget(name);
    lower->addStretch();
    chipColumn->addLayout(lower);
    chipFlow_->addWidget(chip);
  }
}

void PromptWordEditView::clearResultsFooter() {
  // Each widget in the footer is hidden at once and deleted later, because the footer's spinner
  // may be the one drawing at that moment.
  while (QLayoutItem* item = results_->footer()->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // The search spinner sat in the footer that was just emptied, so its pointer is cleared with it.
  searchSpinner_ = nullptr;
}

void PromptWordEditView::renderSearch() {
  const PromptWordEditState& s = *state();
  searchMask_->setVisible(s.showSearch);
  resultBox_->setVisible(s.showSearch);
  if (!s.showSearch) {
    // A closed search drops the list it showed, so reopening it draws from fresh results.
    results_->reset();
    return;
  }
  placeSearchBox();
  searchMask_->raise();
  resultBox_->raise();
  // A search under way for the text shown keeps the box on its spinner, not on the last text's words.
  const bool searching = s.searchesRunning > 0 && s.searchArr.isEmpty();
  const bool empty = s.searchArr.isEmpty() && !searching;
  results_->setVisible(!empty);
  noResult_->setVisible(empty);
  // No second spinner is added while a page load already shows one in the footer.
  if (searching && !searchSpinner_ && !loadingResults_) {
    searchSpinner_ = new Spinner(sdPx(look::spinnerSize));
    results_->footer()->addWidget(searchSpinner_, 0, Qt::AlignHCenter);
  } else if (!searching && searchSpinner_) {
    clearResultsFooter();
  }
  const int textWidth = wordTextWidth(this);
  WordFlow::ItemMaker maker = wordTileMaker(bloc(),
                                            {.maxLevel = s.maxLevel,
                                             .maxNameSize = sd(look::resultFontSize),
                                             .maxKeySize = sd(look::resultFontSize),
                                             .maxTextWidth = textWidth},
                                            QStringLiteral("promptSearchItem"));
  // The results are a snapshot: the list shares its words with the state it was drawn from.
  const Words words = s.searchArr;
  WordFlow::WordAt wordAt = [words](int index) -> std::optional<PromptWordListItem> {
    if (index < 0 || index >= words.size()) return std::nullopt;
    return words[index];
  };
  // The first argument joins the search text and the text width, for example "cat|180".
  results_->show(s.promptInputCtrl->text() + QLatin1Char('|') + QString::number(textWidth),
                 static_cast<int>(words.size()), std::move(wordAt), s.chosenLevels(), std::move(maker));
}

void PromptWordEditView::placeSearchBox() {
  // With a window 1000 px wide, the box is 650 px minus the reserve, but no wider than the
  // category area and no narrower than 100 scaled pixels.
  const int width = std::min(categoryArea_->width(), window()->width() * 65 / 100 - sdPx(look::resultBoxReserve));
  resultBox_->setGeometry(0, 0, std::max(sdPx(100), width), sdPx(look::resultBoxHeight));
  // The mask is set to the window's size from the category area's corner, so it covers that area
  // whatever its size.
  searchMask_->setGeometry(0, 0, window()->width(), window()->height());
}

bool PromptWordEditView::eventFilter(QObject* watched, QEvent* event) {
  // The box and the mask follow the category area, which is laid out after the first drawing.
  if (watched == categoryArea_ && event->type() == QEvent::Resize) placeSearchBox();
  return ToolWindowViewOf::eventFilter(watched, event);
}

}  // namespace prompt_word
