/*
 * Builds the index screen's scrolling column of panels once and, on every bloc emission, shows or
 * hides them for the current operation and refreshes their contents. Each panel is registered in
 * slots_ under a Slot, and build() walks that map with isSlotShown. Generation parameters live in
 * the shared AIPanelManager's aiParams (panel_): input handlers write them directly, then send the
 * bloc an event. The state's text controllers mirror the prompt and size fields in both
 * directions. The bottom area is not in the scrolling column; layoutBottomArea pins it over the
 * list's lower edge on every resize and every emission.
 */
#include "app/ui/index/index_view.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ai_engine/ai_operate_key_label.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/theme/theme.h"
#include "app/ui/index/index_bloc.h"
#include "app/ui/index/index_view_parts.h"
#include "app/ui/index/size_input_filter.h"
#include "app/widgets/common/units.h"
#include "app/widgets/conn_state/ai_conn_state_view.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/tip_title.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

using namespace index_view_parts;
using l10n::LangImgKey;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

namespace {

namespace tm = theme::index::metrics;
namespace tc = theme::index::colors;

bool isTextToPic(AIOperateKey operation) { return operation == AIOperateKey::text_to_pic; }
// The two operations that hide both the prompt rows and the again row and result grid, as
// isSlotShown applies them.
bool handsToToolWindow(AIOperateKey operation) {
  return operation == AIOperateKey::art_fusion || operation == AIOperateKey::expand_pic;
}
// True for every operation except non_destructive, art_fusion and expand_pic, so text_to_pic keeps
// the prompt, size and advanced rows.
bool hasPromptRows(AIOperateKey operation) {
  return operation != AIOperateKey::non_destructive && !handsToToolWindow(operation);
}

// Labels follow the order of GlobalConst::aiOperateList and the current language;
// ChangeAIOperationEvent later carries one of these labels back, not the key.
QStringList operationLabels() {
  QStringList labels;
  for (AIOperateKey key : GlobalConst::aiOperateList()) labels << ai_engine::aiOperateKeyValue(key);
  return labels;
}

}  // namespace

// Visibility table by operation. For example, non_destructive shows target, amplify, divider4,
// again and results, and hides prompt, size, divider3 and advanced. text_to_pic hides target and
// amplify and shows the rest.
bool IndexView::isSlotShown(Slot slot, AIOperateKey operation) {
  switch (slot) {
    case Slot::enginePanel:
    case Slot::divider1:
    case Slot::operationPanel:
    case Slot::divider2:
      return true;
    case Slot::targetPanel:
      return !isTextToPic(operation);
    case Slot::amplifyPanel:
      return operation == AIOperateKey::non_destructive;
    case Slot::promptPanel:
    case Slot::sizePanel:
    case Slot::divider3:
    case Slot::advancedRow:
      return hasPromptRows(operation);
    case Slot::divider4:
    case Slot::againRow:
    case Slot::resultGrid:
      return !handsToToolWindow(operation);
  }
  // Reached only for a value outside the enumerators; such a slot stays hidden.
  return false;
}

IndexView::IndexView(IndexBloc& bloc, QWidget* parent)
    : QWidget(parent), bloc_(bloc), panel_(AIPanelManager::instance()), state_(bloc.state()) {
  setObjectName(QStringLiteral("indexView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  content_ = buildContent();
  wrapper_ = widgets::LoadingPageWrapper::builder(state_->viewStat, content_);
  layout->addWidget(wrapper_);
  // Later emissions rebuild through this connection; the direct build() below paints the state the
  // bloc already holds without waiting for one.
  connect(&bloc_, &bramble::BlocBase::stateChanged, this, &IndexView::build);
  _hotKeyinit();
  build();
}

IndexView::~IndexView() {
  // A view made again in the same window registers anew; this one's key must not reach a closed bloc.
  if (hotkeyId_) HotkeyService::current().unregister(hotkeyId_);
}

void IndexView::refresh() { bloc_.add(IndexRefreshEvent{}); }

void IndexView::_hotKeyinit() {
  // The callback holds a QPointer rather than the reference, so a key press after the bloc is gone
  // adds nothing.
  const QPointer<IndexBloc> bloc(&bloc_);
  hotkeyId_ = HotkeyService::current().register_(this, {Qt::Key_F5, Qt::NoModifier}, {}, [bloc] {
    if (bloc) bloc->add(PromptDialogEvent{});
  });
}

// Null for a slot that buildContent never added.
QWidget* IndexView::slotWidget(Slot slot) const {
  const auto it = slots_.find(slot);
  return it == slots_.end() ? nullptr : it->second;
}

// ---- Layout ----------------------------------------------------------------------------------

QWidget* IndexView::buildContent() {
  auto* content = new PageBackground(tc::page);
  content->setObjectName(QStringLiteral("indexContent"));
  list_ = new QScrollArea(content);
  list_->setObjectName(QStringLiteral("indexList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport paints nothing, so the PageBackground colour shows behind the rows.
  list_->viewport()->setAutoFillBackground(false);

  auto* column = new QWidget;
  column->setAutoFillBackground(false);
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(sdPx(tm::pagePaddingH), sdPx(tm::pagePaddingTop), sdPx(tm::pagePaddingH),
                           sdPx(tm::listEndSpace));
  rows->setSpacing(0);
  // Registers the widget for build()'s visibility pass; the order of the calls below is the
  // top-to-bottom order on screen.
  const auto add = [&](Slot slot, QWidget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    slots_[slot] = widget;
    rows->addWidget(widget);
  };
  add(Slot::enginePanel, buildEnginePanel(), "enginePanel");
  add(Slot::divider1, divider(), "divider1");
  add(Slot::operationPanel, buildOperationPanel(), "operationPanel");
  add(Slot::divider2, divider(), "divider2");
  add(Slot::targetPanel, buildTargetPanel(), "targetPanel");
  add(Slot::amplifyPanel, buildAmplifyPanel(), "amplifyPanel");
  add(Slot::promptPanel, buildPromptPanel(), "promptPanel");
  add(Slot::sizePanel, buildSizePanel(), "sizePanel");
  add(Slot::divider3, divider(), "divider3");
  add(Slot::advancedRow, buildAdvancedRow(), "advancedRow");
  add(Slot::divider4, divider(), "divider4");
  add(Slot::againRow, buildAgainRow(), "againRow");
  add(Slot::resultGrid, buildResultGrid(), "resultGrid");
  // The stretch keeps the rows at the top when they are shorter than the viewport.
  rows->addStretch(1);
  list_->setWidget(column);
  // The scroll area paints the widget it takes; the page colour behind must show through.
  column->setAutoFillBackground(false);
  // Thumb radius is half the thickness, so the handle's ends are fully round; its minimum length
  // is one field height; arrows and page areas are hidden.
  list_->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                     "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page "
                     "{ background: none; height: 0; }")
          .arg(sdPx(theme::metrics::scrollThumbThickness))
          .arg(themeColor(tc::hint).name(QColor::HexArgb))
          .arg(sdPx(theme::metrics::scrollThumbThickness) / 2)
          .arg(sdPx(tm::fieldHeight)));

  // The bottom area is a direct child of content, outside the scroll column, so it floats over the
  // list; content's onResize keeps it in place.
  bottomArea_ = buildBottomArea();
  bottomArea_->setParent(content);
  content->onResize = [this] { layoutBottomArea(); };
  return content;
}

QWidget* IndexView::divider() { return new Divider(tm::rowGap, tm::dividerHeight, tc::separator); }

void IndexView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutBottomArea();
}

// The guard covers resizes that arrive before buildContent has returned. The list fills all of
// content, and the bottom area sits at its size hint height at the bottom edge. For example,
// content 800 high and hint 120 put it at y 680. raise keeps it above the list. fitGridHeight runs
// last because it depends on this placement.
void IndexView::layoutBottomArea() {
  if (!content_ || !bottomArea_) return;
  list_->setGeometry(content_->rect());
  const int height = bottomArea_->sizeHint().height();
  bottomArea_->setGeometry(0, content_->height() - height, content_->width(), height);
  bottomArea_->raise();
  fitGridHeight();
}

// ---- Engine panel ----------------------------------------------------------------------------

QWidget* IndexView::buildEnginePanel() {
  auto* panel = new QWidget;
  auto* stack = new QVBoxLayout(panel);
  stack->setContentsMargins(0, 0, 0, 0);

  // No engine and no connection: only the icon opens the engine list.
  connectInvite_ = new QWidget;
  connectInvite_->setObjectName(QStringLiteral("engineConnectInvite"));
  connectInvite_->setFixedHeight(sdPx(tm::engineBarHeight));
  auto* invite = new QHBoxLayout(connectInvite_);
  invite->setContentsMargins(0, 0, 0, 0);
  invite->addWidget(text(LangKey::click_conn_ai, textStyle(tc::link, tm::textSize), Qt::AlignLeft | Qt::AlignVCenter),
                    1);
  auto* inviteIcon = iconTap(LangImgKey::ic_ai_settings, tm::settingsIcon, [this] { openEngineList(); });
  inviteIcon->setObjectName(QStringLiteral("engineSettingsIcon"));
  invite->addWidget(inviteIcon);
  stack->addWidget(connectInvite_);

  // Otherwise the whole bar opens it: the name at 7, the connection state and the icon at 5.
  auto* bar = new QWidget;
  bar->setFixedHeight(sdPx(tm::engineBarHeight));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(tm::rowGap));
  // Ignored width lets a long engine name be cut to its share instead of widening the bar.
  engineName_ = new widgets::TextView(QString(), textStyle(tc::text, tm::textSize), Qt::AlignLeft | Qt::AlignVCenter);
  engineName_->setObjectName(QStringLiteral("engineName"));
  engineName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(engineName_, 7);
  auto* right = new QWidget;
  auto* rightRow = new QHBoxLayout(right);
  rightRow->setContentsMargins(0, 0, 0, 0);
  rightRow->setSpacing(sdPx(tm::rowGap));
  rightRow->addStretch(1);
  // The settings image inside the bar is a plain image: taps anywhere on the bar go through
  // engineBar_ below.
  connState_ = new widgets::AIConnStateView(state_->connState);
  connState_->setObjectName(QStringLiteral("engineConnState"));
  rightRow->addWidget(connState_);
  rightRow->addWidget(new Divider(0, 1, tc::hint, /*vertical=*/true));
  auto* icon = new widgets::AssetImage(I18N::img(LangImgKey::ic_ai_settings),
                                       QSizeF(sd(tm::settingsIcon), sd(tm::settingsIcon)));
  icon->setFixedSize(sdPx(tm::settingsIcon), sdPx(tm::settingsIcon));
  rightRow->addWidget(icon);
  row->addWidget(right, 5);
  engineBar_ = new widget_collections::CommonTap([this] { openEngineList(); }, bar);
  engineBar_->setObjectName(QStringLiteral("engineBar"));
  stack->addWidget(engineBar_);
  return panel;
}

void IndexView::updateEnginePanel(const IndexState& state) {
  // The invite shows only when disconnected with no engine entry. While connecting with no entry,
  // the bar shows with an empty name.
  const bool invite = state.connState == AIConnState::disconnected && !state.curEngineCfg;
  connectInvite_->setVisible(invite);
  engineBar_->setVisible(!invite);
  engineName_->setText(state.curEngineCfg ? state.curEngineCfg->name() : QString());
  connState_->setConnState(state.connState);
}

void IndexView::openEngineList() {
  base::launch(multi_window::launchMultiWindow(multi_window::EnumWindow::AI_ENGINE_LIST),
               QStringLiteral("open the engine list window"));
}

// ---- Operation, target, magnification --------------------------------------------------------

QWidget* IndexView::buildOperationPanel() {
  auto* panel = new PanelBlock(tm::rowGap);
  panel->add(widgets::tipTitle(I18N::text(LangKey::ai_draw), I18N::text(LangKey::ill_ai_operate)));
  // The initial value comes from panel_'s parameters, not from the bloc state; updateInputs resets
  // it on each emission.
  operationDropdown_ = new widgets::DropdownBtn(
      operationLabels(), sd(tm::menuWidth), sd(tm::fieldHeight), sd(tm::menuMaxHeight),
      [this](const QString& label) { bloc_.add(ChangeAIOperationEvent(label)); },
      ai_engine::aiOperateKeyValue(panel_.aiParams.operation));
  operationDropdown_->setObjectName(QStringLiteral("operationDropdown"));
  panel->add(new FillWidth(operationDropdown_));
  return panel;
}

QWidget* IndexView::buildTargetPanel() {
  auto* panel = new PanelBlock(tm::rowGap);
  panel->add(widgets::tipTitle(I18N::text(LangKey::ai_target), I18N::text(LangKey::ill_target)));
  auto* box = new FieldBox(tc::field, tm::fieldRadius);
  box->setFixedHeight(sdPx(tm::fieldHeight));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(sdPx(tm::rowGap), 0, sdPx(tm::rowGap), 0);
  row->addWidget(text(LangKey::target_tip, textStyle(tc::hint, tm::textSize), Qt::AlignLeft | Qt::AlignVCenter), 1);
  panel->add(box);
  return panel;
}

QWidget* IndexView::buildAmplifyPanel() {
  auto* panel = new PanelBlock(tm::rowGap);
  panel->add(
      text(LangKey::magnification, textStyle(tc::text, tm::magnificationTitleSize), Qt::AlignLeft | Qt::AlignVCenter));
  // The initial label is the magnification number with an "x" appended, for example 2 gives "2x",
  // matching the dropdown's GlobalConst::amplify entries.
  amplifyDropdown_ = new widgets::DropdownBtn(
      GlobalConst::amplify(), sd(tm::menuWidth), sd(tm::amplifyHeight), sd(tm::menuMaxHeight),
      [this](const QString& value) { bloc_.add(ChangeAmplifyEvent(value)); },
      QString::number(panel_.aiParams.amplify) + QLatin1Char('x'));
  amplifyDropdown_->setObjectName(QStringLiteral("amplifyDropdown"));
  panel->add(new FillWidth(amplifyDropdown_));
  return panel;
}

// ---- Prompt ----------------------------------------------------------------------------------

QWidget* IndexView::buildPromptPanel() {
  auto* panel = new PanelBlock(tm::rowGap);
  panel->add(text(LangKey::prompt, textStyle(tc::text, tm::titleSize), Qt::AlignLeft | Qt::AlignVCenter));

  auto* box = new FieldBox(tc::field, tm::fieldRadius);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* tabs = new QHBoxLayout;
  // The editor button keeps clear of the box's rounded corner.
  tabs->setContentsMargins(0, 0, sdPx(tm::fieldRadius), 0);
  tabs->setSpacing(0);
  positiveTab_ = new PromptTab(I18N::text(LangKey::positive));
  negativeTab_ = new PromptTab(I18N::text(LangKey::negative));
  auto* positive = new widget_collections::CommonTap([this] { selectPromptType(PromptType::prompt); }, positiveTab_);
  positive->setObjectName(QStringLiteral("promptTabPositive"));
  auto* negative =
      new widget_collections::CommonTap([this] { selectPromptType(PromptType::negative_prompt); }, negativeTab_);
  negative->setObjectName(QStringLiteral("promptTabNegative"));
  tabs->addWidget(positive);
  tabs->addWidget(negative);
  tabs->addStretch(1);
  auto* face = new PromptEditorFace();
  // Sends the same event as the F5 key registered in _hotKeyinit.
  promptEditorButton_ = new widget_collections::ImageTap([this] { bloc_.add(PromptDialogEvent{}); }, face);
  promptEditorButton_->setObjectName(QStringLiteral("promptEditorButton"));
  // The delay is read at hover time from the latest state: none until isClickPromptEdit is set,
  // then promptTooltipDelayMs.
  new HoverTip(
      promptEditorButton_, [] { return I18N::text(LangKey::open_prompt_tip); },
      [this] { return state_->isClickPromptEdit ? tm::promptTooltipDelayMs : 0; });
  tabs->addWidget(promptEditorButton_);
  column->addLayout(tabs);

  auto* inputBox = new QWidget;
  // Both inputs share this fixed height; updateInputs keeps only one of them visible.
  inputBox->setFixedHeight(sdPx(tm::promptBoxHeight));
  auto* inputs = new QVBoxLayout(inputBox);
  inputs->setContentsMargins(0, 0, 0, 0);
  promptField_ = buildPromptInput(false);
  negativePromptField_ = buildPromptInput(true);
  inputs->addWidget(promptField_);
  inputs->addWidget(negativePromptField_);
  // The clear icon is outside the layout. The watcher moves it to the bottom-right corner with a
  // rowGap inset on each resize, and raise keeps it above the inputs. For example, a box 300 wide,
  // an icon 20 wide and an inset 8 place it at x 272.
  auto* clear = iconTap(LangImgKey::ic_prompt_delete, tm::promptClearHeight, [this] { clearPrompt(); });
  clear->setObjectName(QStringLiteral("promptClear"));
  clear->setParent(inputBox);
  auto* corner = new ResizeWatcher(inputBox, [inputBox, clear] {
    const int inset = sdPx(tm::rowGap);
    clear->move(inputBox->width() - clear->width() - inset, inputBox->height() - clear->height() - inset);
    clear->raise();
  });
  Q_UNUSED(corner);
  column->addWidget(inputBox);
  panel->add(box);
  return panel;
}

QPlainTextEdit* IndexView::buildPromptInput(bool negative) {
  auto* field = new QPlainTextEdit;
  field->setObjectName(negative ? QStringLiteral("negativePromptInput") : QStringLiteral("promptInput"));
  styleTextInput(field, tm::textSize);
  field->setPlaceholderText(I18N::text(LangKey::prompt_tip));
  field->document()->setMaximumBlockCount(0);
  const IndexState::TextCtrl& ctrl = negative ? state_->negativePromptEditCtrl : state_->promptEditCtrl;
  field->setPlainText(ctrl->text());
  // Field to controller: user typing goes through onPromptEdited.
  connect(field, &QPlainTextEdit::textChanged, this, [this, negative] { onPromptEdited(negative); });
  // Controller to field: the equality check skips the echo of the field's own text, which would
  // reset the cursor. syncingText_ stops the setPlainText below from counting as an edit.
  connect(ctrl.get(), &widgets::TextEditController::textChanged, field, [this, field](const QString& text) {
    if (field->toPlainText() == text) return;
    syncingText_ = true;
    field->setPlainText(text);
    field->moveCursor(QTextCursor::End);
    syncingText_ = false;
  });
  return field;
}

// Returns at once while a controller-driven setPlainText is running.
void IndexView::onPromptEdited(bool negative) {
  if (syncingText_) return;
  QPlainTextEdit* field = negative ? negativePromptField_ : promptField_;
  // The text has no limit of lines or length: the box shows what fits and scrolls the rest.
  QString text = field->toPlainText();
  if (negative) {
    state_->negativePromptEditCtrl->setText(text);
    panel_.aiParams.negativePrompt = text;
  } else {
    // The controller gets the text before the replace below changes this local copy, so the order
    // of these two lines matters.
    state_->promptEditCtrl->setText(text);
    // Words are split on ASCII commas; the field keeps showing what was typed.
    panel_.aiParams.prompt = text.replace(QStringLiteral("，"), QStringLiteral(","));
  }
  // The bloc emits in answer, and build() repaints tabs and fields.
  refresh();
}

void IndexView::clearPrompt() {
  // Clears only the prompt whose tab is selected: the negative one whenever promptType is not
  // prompt.
  const bool negative = panel_.aiParams.promptType != PromptType::prompt;
  (negative ? state_->negativePromptEditCtrl : state_->promptEditCtrl)->setText(QString());
  (negative ? panel_.aiParams.negativePrompt : panel_.aiParams.prompt) = QString();
  refresh();
}

void IndexView::selectPromptType(PromptType type) {
  panel_.aiParams.promptType = type;
  refresh();
}

// ---- Size ------------------------------------------------------------------------------------

QWidget* IndexView::buildSizePanel() {
  auto* panel = new PanelBlock(tm::rowGap);
  auto* titleRow = new QWidget;
  auto* title = new QHBoxLayout(titleRow);
  title->setContentsMargins(0, 0, 0, 0);
  title->addWidget(text(LangKey::generate_size, textStyle(tc::text, tm::titleSize), Qt::AlignLeft | Qt::AlignVCenter),
                   1);
  // The whole check face is the tap target; updateInputs sets its tick and shows it only for
  // text_to_pic.
  followCheck_ = new widget_collections::CommonTap([this] { toggleFollowSelection(); }, new FollowCheckFace());
  followCheck_->setObjectName(QStringLiteral("followSelectionCheck"));
  title->addWidget(followCheck_);
  panel->add(titleRow);

  auto* fields = new QWidget;
  auto* row = new QHBoxLayout(fields);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(tm::rowGap) / 2);
  widthField_ = buildSizeField(true);
  heightField_ = buildSizeField(false);
  const auto label = [](LangKey key) { return text(key, textStyle(tc::text, tm::textSize), Qt::AlignCenter); };
  row->addWidget(label(LangKey::width));
  row->addWidget(widthField_);
  row->addWidget(label(LangKey::px));
  row->addSpacing(sdPx(tm::rowGap));
  row->addWidget(label(LangKey::height));
  row->addWidget(heightField_);
  row->addWidget(label(LangKey::px));
  row->addStretch(1);
  panel->add(fields);
  return panel;
}

QLineEdit* IndexView::buildSizeField(bool isWidth) {
  auto* field = new QLineEdit;
  field->setObjectName(isWidth ? QStringLiteral("widthInput") : QStringLiteral("heightInput"));
  field->setPlaceholderText(QStringLiteral("512"));
  field->setFixedSize(sdPx(tm::sizeFieldWidth), sdPx(tm::sizeFieldHeight));
  field->setAlignment(Qt::AlignCenter);
  const IndexState::TextCtrl& ctrl = isWidth ? state_->widthEditCtrl : state_->heightEditCtrl;
  field->setText(ctrl->text());
  // textEdited fires only for user edits, so the setText calls made here and in onSizeEdited do
  // not re-enter the handler.
  connect(field, &QLineEdit::textEdited, this,
          [this, isWidth](const QString& edited) { onSizeEdited(isWidth, edited); });
  // Compares first so an echo of the field's own text does not move the cursor.
  connect(ctrl.get(), &widgets::TextEditController::textChanged, field, [field](const QString& text) {
    if (field->text() != text) field->setText(text);
  });
  return field;
}

void IndexView::onSizeEdited(bool isWidth, const QString& edited) {
  QLineEdit* field = isWidth ? widthField_ : heightField_;
  const IndexState::TextCtrl& ctrl = isWidth ? state_->widthEditCtrl : state_->heightEditCtrl;
  // Any verdict other than accepted rejects the edit with a toast; only notWhole is also logged.
  const SizeInputFilter::Result result = SizeInputFilter::apply(edited);
  if (result.verdict != SizeInputFilter::Verdict::accepted) {
    UIX::of().showToast(I18N::text(LangKey::max_size));
    if (result.verdict == SizeInputFilter::Verdict::notWhole) LogX::e(QStringLiteral("禁止超过2048，小于0"));
    // The previous text stays, with the cursor where it was before the edit.
    const int cursor = std::max(0, field->cursorPosition() - int(edited.size() - ctrl->text().size()));
    field->setText(ctrl->text());
    field->setCursorPosition(std::min(cursor, int(ctrl->text().size())));
    return;
  }
  // The filter may reshape accepted text, so the field is rewritten only when it differs.
  if (result.text != edited) field->setText(result.text);
  ctrl->setText(result.text);
  // An emptied field leaves the previous number in aiParams and sends no event.
  if (result.text.isEmpty()) return;
  (isWidth ? panel_.aiParams.width : panel_.aiParams.height) = result.text.trimmed().toInt();
  bloc_.add(RefreshSizeEvent{});
}

void IndexView::toggleFollowSelection() {
  panel_.aiParams.followSelection = !panel_.aiParams.followSelection;
  bloc_.add(RefreshSizeEvent{});
  panel_.showGenAgain = false;
}

// ---- Advanced --------------------------------------------------------------------------------

QWidget* IndexView::buildAdvancedRow() {
  auto* block = new PanelBlock(tm::rowGap);
  auto* row = new QWidget;
  row->setFixedHeight(sdPx(tm::fieldHeight));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(text(LangKey::advanced, textStyle(tc::text, tm::titleSize), Qt::AlignLeft | Qt::AlignVCenter), 1);
  auto* arrow =
      new widgets::AssetImage(I18N::img(LangImgKey::ic_arrow_right), QSizeF(sd(tm::arrowIcon), sd(tm::arrowIcon)));
  arrow->setFixedSize(sdPx(tm::arrowIcon), sdPx(tm::arrowIcon));
  line->addWidget(arrow);
  // The whole row, title and arrow, is the tap target for the advanced event.
  auto* tap = new widget_collections::CommonTap([this] { bloc_.add(IndexAdvancedEvent{}); }, row);
  tap->setObjectName(QStringLiteral("advancedButton"));
  block->add(tap);
  return block;
}

// ---- Every emission --------------------------------------------------------------------------

void IndexView::build() {
  // Each emission carries a new clone; its controllers are the same shared objects, so the fields
  // stay bound to them.
  state_ = bloc_.state();
  wrapper_->setViewStat(state_->viewStat);
  const AIOperateKey operation = panel_.aiParams.operation;
  // Visibility follows panel_'s operation rather than the state, so an operation change shows up
  // on the next emission.
  for (const auto& [slot, widget] : slots_) widget->setVisible(isSlotShown(slot, operation));
  updateEnginePanel(*state_);
  updateInputs(*state_);
  updateResults(*state_);
  updateBottomArea(*state_);
  // Runs after updateBottomArea because the bottom area's size hint, and so its position, may have
  // changed.
  layoutBottomArea();
  closeStaleCancelQuestion();
}

void IndexView::updateInputs(const IndexState& state) {
  const AIParamsEntity& params = panel_.aiParams;
  // The labels are rebuilt on each emission so that a language change shows in the dropdown.
  operationDropdown_->setItems(operationLabels());
  operationDropdown_->setValue(ai_engine::aiOperateKeyValue(params.operation));
  amplifyDropdown_->setValue(QString::number(params.amplify) + QLatin1Char('x'));

  const bool positive = params.promptType == PromptType::prompt;
  // The casts hold because buildPromptPanel created both tabs as PromptTab.
  static_cast<PromptTab*>(positiveTab_)->setSelected(positive);
  static_cast<PromptTab*>(negativeTab_)->setSelected(!positive);
  promptField_->setVisible(positive);
  negativePromptField_->setVisible(!positive);

  followCheck_->setVisible(isTextToPic(params.operation));
  // The cast relies on followCheck_ having been built around a FollowCheckFace in buildSizePanel.
  static_cast<FollowCheckFace*>(static_cast<widget_collections::ScaleTap*>(followCheck_)->child())
      ->setChecked(params.followSelection);
  // The size fields are editable only for text_to_pic with following off. With following on, or
  // for any other operation, both are disabled and styled as such.
  const bool sizeEnabled = isTextToPic(params.operation) && !params.followSelection;
  for (QLineEdit* field : {widthField_, heightField_}) {
    field->setEnabled(sizeEnabled);
    styleSizeField(field, sizeEnabled);
  }
  // Every input here is read from panel_'s parameters; the state argument goes unused.
  Q_UNUSED(state);
}
