/*
 * Builds the style panel: a tab bar above a row that holds the left side (the style strip or the
 * fusion-record strip), a divider, and the right side (the advanced and generate buttons, or the
 * insert button). render runs on every state the panel's bloc emits. It rebuilds a part only when
 * that part's text key changes; otherwise it patches in place, redrawing only the record tiles
 * whose selection moved and the generate button when its kind changes. The window bloc's states
 * redraw only the right side. Replaced widgets are retired through deleteLater, and long record
 * lists are built in slices across turns of the event loop.
 */
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"

#include <algorithm>
#include <cmath>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/tool_windows/art_merge/art_fusion_utils.h"
#include "app/tool_windows/art_merge/style_panel/advance_dialog.h"
#include "app/tool_windows/art_merge/style_panel/panel_look.h"
#include "app/tool_windows/art_merge/style_panel/style_strip.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

namespace art_merge {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using l10n::LangKey;
using widget_collections::CommonTap;
using widgets::sdPx;
using widgets::themeColor;

// The half-dark veil over a hovered record.
class RecordVeil : public QWidget {
 public:
  // Lets the mouse pass through, so hover and taps reach the tile underneath.
  explicit RecordVeil(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recordVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(look::hoverVeil));
  }
};

// One fusion record: its picture, the selection frame, and while the mouse is over it a veil with
// the delete icon. A strip holds up to fifty of these and is built anew when the records change, so
// the veil and its icon are made when the pointer first comes over the tile, and kept from then on.
class RecordTile : public QWidget {
 public:
  // A selected tile's picture is inset by frameWidth on every side, leaving room for the frame
  // ring; with a tile of 80 and a frame of 2, the picture would be 76.
  RecordTile(const ImageListItem& item, int index, bool selected, bool hovered, MoreStyleBloc* bloc)
      : item_(item), index_(index), selected_(selected), bloc_(bloc) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sdPx(look::tile), sdPx(look::tile));
    setProperty("selected", selected);
    const int inset = selected ? sdPx(look::frameWidth) : 0;
    const double side = look::tile - 2 * (selected ? look::frameWidth : 0);
    QWidget* picture = ai_base::RenderImage(item.aiImg(), QSizeF(side, side), widgets::ImageFit::cover);
    picture->setParent(this);
    picture->setGeometry(inset, inset, width() - 2 * inset, height() - 2 * inset);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tile rebuilt under the pointer starts with its hover shown, because no enter event will
    // arrive for it.
    if (hovered) showHover(true);
  }

 protected:
  void enterEvent(QEnterEvent*) override { setHover(index_); }
  void leaveEvent(QEvent*) override { setHover(-1); }
  void paintEvent(QPaintEvent*) override {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, themeColor(look::selectStart));
    gradient.setColorAt(1, themeColor(look::selectEnd));
    // A ring, so a record without a picture stays an empty tile with a frame.
    QPainterPath ring;
    ring.addRect(QRectF(rect()));
    const double w = sd(look::frameWidth);
    ring.addRect(QRectF(rect()).adjusted(w, w, -w, -w));
    painter.fillPath(ring, gradient);
  }

 private:
  // Hiding never creates the veil; only the first showing does.
  void showHover(bool shown) {
    if (shown && !veil_) makeHover();
    if (!veil_) return;
    veil_->setVisible(shown);
    remove_->setVisible(shown);
  }
  void makeHover() {
    veil_ = new RecordVeil(this);
    veil_->setGeometry(rect());
    const int icon = sdPx(14);
    auto* remove = new CommonTap(
        [item = item_, bloc = bloc_] {
          dialogs::TipDialogWidgets::showDeleteHistoryItemDialog([item, bloc] {
            base::launch(
                [](ImageListItem record, QPointer<MoreStyleBloc> target) -> QCoro::Task<void> {
                  co_await ArtStyleManager::instance().deleteHistoryItem(record);
                  if (target) target->refresh();
                }(item, bloc),
                QStringLiteral("deleting a fusion record"));
          });
        },
        new widgets::AssetImage(I18N::img(LangImgKey::ic_delete), QSizeF(icon, icon)), this);
    remove->setObjectName(QStringLiteral("recordDelete%1").arg(index_));
    remove->adjustSize();
    // Pins the delete icon 4 px in from the tile's bottom-right corner.
    remove->move(width() - remove->width() - sdPx(4), height() - remove->height() - sdPx(4));
    remove_ = remove;
  }
  // An index of -1 means leaving. Entering always records this tile; leaving clears the hover only
  // when the state still points at this tile.
  void setHover(int index) {
    showHover(index >= 0);
    if (!bloc_) return;
    // Leaving one tile for the next may come after the next was entered.
    if (index >= 0 || bloc_->state()->currentHover == index_) bloc_->state()->currentHover = index;
  }

  ImageListItem item_;
  int index_;
  QWidget* veil_ = nullptr;
  QWidget* remove_ = nullptr;
  bool selected_;
  QPointer<MoreStyleBloc> bloc_;
};

class VerticalDivider : public QWidget {
 public:
  // The divider's height is the left side's height less 20.
  VerticalDivider() { setFixedSize(1, sdPx(look::leftHeight - 20)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(look::divider));
  }
};

// Takes a part that is drawn anew out of its layout at once; it is deleted when control returns to the
// event loop (it may hold the sender of the tap being handled).
void retire(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  // Unparenting takes the widget out of its layout at once, so the new part can take its slot
  // before the old one is deleted.
  widget->setParent(nullptr);
  widget->deleteLater();
}

// Wraps a child in a box of fixed scaled size with no margins, so each side gets an exact width in
// the row.
QWidget* fixedBox(QWidget* child, double width, double height) {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TranslucentBackground);
  box->setFixedSize(sdPx(width), sdPx(height));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child);
  return box;
}

}  // namespace

// The panel owns its bloc; the window bloc is borrowed and may be null. Without a window bloc
// there is no generate button and no generation check.
MoreStylePanel::MoreStylePanel(ai_base::BaseAIBloc* windowBloc, const router_wrapper::RouteSettings& settings,
                               QWidget* parent)
    : QWidget(parent), windowBloc_(windowBloc), settings_(settings), bloc_(std::make_unique<MoreStyleBloc>(settings)) {
  setObjectName(QStringLiteral("moreStylePanel"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("stylePanelBody"));
  body->setAttribute(Qt::WA_TranslucentBackground);
  bodyRow_ = new QHBoxLayout(body);
  bodyRow_->setContentsMargins(sdPx(10), sdPx(8), sdPx(10), sdPx(8));
  bodyRow_->setSpacing(0);
  // The sides come and go at the ends of the row; the divider stays between them.
  bodyRow_->addStretch(1);
  bodyRow_->addWidget(new VerticalDivider(), 0, Qt::AlignVCenter);
  bodyRow_->addStretch(1);
  layout->addWidget(body, 1);
  bloc_->setSheetOpener([windowBloc](MoreStyleBloc& bloc) { openStyleSheet(bloc, windowBloc); });
  connect(bloc_.get(), &bramble::BlocBase::stateChanged, this, [this] { render(); });
  if (windowBloc_) connect(windowBloc_, &bramble::BlocBase::stateChanged, this, [this] { followGeneration(); });
  // Init is queued before the first render, which draws from the state's defaults until init
  // emits.
  bloc_->add(MoreStyleInitEvent{});
  render();
}

MoreStylePanel::~MoreStylePanel() {
  // Closes the bloc before it is destroyed along with the panel.
  if (bloc_) bloc_->close();
}

// The right side is keyed on what the generation changes (the generate button's kind and progress,
// whether a record may be placed), so it is redrawn only where that moved.
void MoreStylePanel::followGeneration() { renderRight(*bloc_->state()); }

// Record picks and inserts are refused while the window bloc is sorting or generating.
bool MoreStylePanel::generationRefuses() const {
  if (!windowBloc_) return false;
  const EnumAIState now = windowBloc_->panel().genState;
  return now == EnumAIState::Sorting || now == EnumAIState::Generating;
}

// The state's context pointer is set on each render. With no history, the records tab disappears
// and the panel falls back to the styles tab.
void MoreStylePanel::render() {
  const std::shared_ptr<MoreStyleState> state = bloc_->state();
  state->context = this;
  const QList<ImageListItem> history = ArtStyleManager::instance().getHistoryList();
  if (history.isEmpty()) state->currentState = 0;

  QList<LangKey> keys{LangKey::choose_merge_style};
  if (!history.isEmpty()) keys << LangKey::fusion_record;
  // The key is the chosen index plus the labels, so the tab bar is rebuilt when the tab, the
  // language, or the presence of the records tab changes.
  QString tabBarKey = QString::number(state->currentState);
  for (LangKey key : keys) tabBarKey += QLatin1Char('|') + I18N::text(key);
  if (!tabBar_ || tabBarKey != tabBarKey_) {
    tabBarKey_ = tabBarKey;
    retire(tabBar_);
    // The tap handler holds a guarded bloc pointer, so a tap that comes after the bloc is gone
    // does nothing.
    tabBar_ = ai_base::getAIWinTapBar(state->currentState, keys, [bloc = QPointer<MoreStyleBloc>(bloc_.get())](int i) {
      if (bloc) bloc->add(ChangePanelEvent(i));
    });
    // Index 0 of the outer layout places the tab bar above the body.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, tabBar_);
  }
  renderLeft(history, *state);
  renderRight(*state);
}

void MoreStylePanel::renderLeft(const QList<ImageListItem>& history, const MoreStyleState& state) {
  // Everything the left side shows that is not redrawn in place.
  QString key;
  // The styles key covers the custom picture, the chosen path, the sheet flag, two labels and up
  // to kMaxStyles style URLs. The records key lists each record's pid and picture.
  if (state.currentState == 0) {
    key = QStringLiteral("styles|%1|%2|%3|%4|%5")
              .arg(state.customStylePic, state.currentChooseImagePath, QString::number(state.dialogUp),
                   I18N::text(LangKey::custom), I18N::text(LangKey::more_style));
    const std::vector<PicItem>& styles = *state.picList;
    const std::size_t shown = std::min(styles.size(), std::size_t(PanelListview::kMaxStyles));
    for (std::size_t i = 0; i < shown; ++i) key += QLatin1Char('|') + ArtFusionUtils::FormateImgUrl(styles[i]);
  } else {
    key = QStringLiteral("records");
    for (const ImageListItem& item : history) key += QLatin1Char('|') + item.pid + QLatin1Char('>') + item.aiImg();
  }
  if (!left_ || key != leftKey_) {
    leftKey_ = key;
    // The scroll offset is saved before the strip is dropped and put back on the new one, so
    // deleting or adding a record keeps the view in place.
    if (recordScroll_) recordOffset_ = recordScroll_->horizontalScrollBar()->value();
    recordScroll_ = nullptr;
    tileRow_ = nullptr;
    recordTiles_.clear();
    recordSelected_.clear();
    records_.clear();
    // Bumping the strip id cancels any slices still queued for the old strip.
    ++recordStrip_;
    QWidget* left = nullptr;
    if (state.currentState == 0) {
      left = fixedBox(new PanelListview(StyleContext{bloc_.get(), bloc_->state(), windowBloc_}), look::stripWidth,
                      look::leftHeight);
    } else {
      records_ = history;
      left = fixedBox(historyList(), look::recordWidth, look::leftHeight);
    }
    retire(left_);
    left_ = left;
    // Index 0 keeps the left side ahead of the divider's stretch.
    bodyRow_->insertWidget(0, left_);
    // This restore only sees the first tiles; continueRecordTiles applies the offset again once
    // every tile is in.
    if (recordScroll_) recordScroll_->horizontalScrollBar()->setValue(recordOffset_);
    return;
  }
  // Same records: only the tiles whose choice changed are drawn again.
  const QString chosen = ArtStyleManager::instance().currentPid;
  // Only tiles already built are checked; tiles built later read the current choice when they are
  // made.
  for (std::size_t i = 0; i < recordTiles_.size(); ++i) {
    const ImageListItem& item = records_.at(int(i));
    const bool selected = !item.pid.isEmpty() && item.pid == chosen;
    if (selected == recordSelected_[i] || !recordTiles_[i] || !tileRow_) continue;
    QWidget* tile = getHistoryItem(item, int(i), state);
    // replaceWidget returns the old layout item, which is deleted here, and the old tile is
    // retired.
    delete tileRow_->replaceWidget(recordTiles_[i], tile);
    retire(recordTiles_[i]);
    recordTiles_[i] = tile;
    recordSelected_[i] = selected;
  }
}

void MoreStylePanel::renderRight(const MoreStyleState& state) {
  // Insert is enabled only when a record is chosen and no generation is running. The flag is part
  // of the key, so the insert button is rebuilt whenever it flips.
  const bool enabled = !generationRefuses() && !ArtStyleManager::instance().currentPid.isEmpty();
  const QString key = state.currentState == 0
                          ? QStringLiteral("styles|") + I18N::text(LangKey::advanced)
                          : QStringLiteral("records|%1|%2").arg(int(enabled)).arg(I18N::text(LangKey::insert_ps));
  if (!right_ || key != rightKey_) {
    rightKey_ = key;
    auto* right = new QWidget();
    right->setObjectName(QStringLiteral("stylePanelRight"));
    right->setAttribute(Qt::WA_TranslucentBackground);
    rightRow_ = new QHBoxLayout(right);
    rightRow_->setContentsMargins(0, 0, 0, 0);
    rightRow_->setSpacing(sdPx(16));
    generate_ = nullptr;
    if (state.currentState == 0) {
      right->setFixedWidth(sdPx(look::stylesRightWidth));
      rightRow_->addStretch(1);
      QWidget* advanced = ai_base::getWinMainBtn(I18N::text(LangKey::advanced), QSizeF(163, 52), QMarginsF(),
                                                 [this] { showAdvanceDialog(); });
      advanced->setObjectName(QStringLiteral("advancedButton"));
      rightRow_->addWidget(advanced, 0, Qt::AlignVCenter);
      if (windowBloc_) {
        generate_ = ai_base::generateAIButton(windowBloc_);
        if (generate_) rightRow_->addWidget(generate_, 0, Qt::AlignVCenter);
      }
      rightRow_->addStretch(1);
    } else {
      right->setFixedWidth(sdPx(look::recordsRightWidth));
      rightRow_->addStretch(1);
      rightRow_->addWidget(ai_base::InsertBtn(enabled, [this] { tapInsert(); }));
    }
    retire(right_);
    right_ = right;
    // Appended last, after the divider's right-hand stretch.
    bodyRow_->addWidget(right_);
    return;
  }
  // The generate button follows the generation's progress in place; it is built anew only when its
  // kind changes, in its place after the advanced button.
  if (state.currentState != 0 || !windowBloc_ || ai_base::updateGenerateAIButton(generate_, windowBloc_)) return;
  retire(generate_);
  generate_ = ai_base::generateAIButton(windowBloc_);
  if (generate_) rightRow_->insertWidget(2, generate_, 0, Qt::AlignVCenter);
}

void MoreStylePanel::showAdvanceDialog() {
  try {
    // The dialog gets the bloc and its live state rather than a clone.
    UIX::of().showDialog(new AdvanceDialog(bloc_.get(), bloc_->state()), false);
  } catch (const std::exception& error) {
    LogX::d(QString::fromUtf8(error.what()));
  }
}

// The toast names what stopped the insert: a missing choice is reported first, and a running
// generation otherwise.
void MoreStylePanel::tapInsert() {
  const bool chosen = !ArtStyleManager::instance().currentPid.isEmpty();
  if (!generationRefuses() && chosen) {
    UIX::of().showToast(QStringLiteral("插入图层"));
    std::shared_ptr<multi_window::WindowController> controller;
    if (windowBloc_) controller = windowBloc_->state()->windowController;
    // The window controller lets a successful insert minimise the window.
    base::launch(bloc_->onDoInsertPsEvent(controller), QStringLiteral("placing a fusion record"));
  } else if (!chosen) {
    UIX::of().showToast(QStringLiteral("请选择需要插入的图片"));
  } else {
    UIX::of().showToast(QStringLiteral("正在生成中请稍后重试"));
  }
}

QWidget* MoreStylePanel::historyList() {
  auto* strip = new QWidget();
  strip->setAttribute(Qt::WA_TranslucentBackground);
  // The arrows' column is narrower than the chevron with the tool windows' side space around it, so
  // they go without it: with it, the layout squeezed the chevron to nothing and the arrows showed blank.
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QWidget* left = ai_base::Arrow(
      true, [this] { scrollRecords(false); }, 0);
  left->setFixedWidth(sdPx(look::arrowWidth));
  row->addWidget(left);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("recordScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The panel shows through. A style sheet would do it too, but then every tile of the strip would
  // be styled when it is made.
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  scroll->viewport()->setAutoFillBackground(false);
  auto* tiles = new QWidget();
  tiles->setObjectName(QStringLiteral("recordTiles"));
  tiles->setAttribute(Qt::WA_TranslucentBackground);
  tileRow_ = new QHBoxLayout(tiles);
  tileRow_->setContentsMargins(sdPx(6), 0, 0, 0);
  tileRow_->setSpacing(0);
  tileRow_->addStretch(1);
  scroll->setWidget(tiles);
  // After setWidget, which turns the fill on.
  tiles->setAutoFillBackground(false);
  scroll->setWidgetResizable(true);
  recordScroll_ = scroll;
  row->addWidget(scroll, 1);
  QWidget* right = ai_base::Arrow(
      false, [this] { scrollRecords(true); }, 0);
  right->setFixedWidth(sdPx(look::arrowWidth));
  row->addWidget(right);
  // The tiles in view first, the rest a slice per turn of the event loop, so the tab opens at once
  // however long the history is.
  const int inView = int(std::ceil(look::recordWidth / (look::tile + look::recordGap))) + 1;
  buildRecordTiles(inView);
  if (recordTiles_.size() < std::size_t(records_.size()))
    QTimer::singleShot(0, this, [this, stripId = recordStrip_] { continueRecordTiles(stripId); });
  return strip;
}

void MoreStylePanel::buildRecordTiles(int upTo) {
  const std::shared_ptr<MoreStyleState> state = bloc_->state();
  const QString chosen = ArtStyleManager::instance().currentPid;
  // Builds on from where the last slice stopped, up to upTo or the end of the records.
  for (int i = int(recordTiles_.size()); i < std::min(upTo, int(records_.size())); ++i) {
    const ImageListItem& item = records_.at(i);
    QWidget* tile = getHistoryItem(item, i, *state);
    // Before the closing stretch: each tile with the gap after it.
    tileRow_->insertWidget(tileRow_->count() - 1, tile, 0, Qt::AlignVCenter);
    tileRow_->insertSpacing(tileRow_->count() - 1, sdPx(look::recordGap));
    recordTiles_.emplace_back(tile);
    // The selection is recorded next to each tile so that renderLeft can later tell which tiles
    // changed.
    recordSelected_.push_back(!item.pid.isEmpty() && item.pid == chosen);
  }
}

void MoreStylePanel::continueRecordTiles(int stripId) {
  // A strip drawn anew since has its own continuation.
  if (stripId != recordStrip_ || !tileRow_) return;
  constexpr int kTilesPerSlice = 4;
  buildRecordTiles(int(recordTiles_.size()) + kTilesPerSlice);
  if (recordTiles_.size() < std::size_t(records_.size())) {
    QTimer::singleShot(0, this, [this, stripId] { continueRecordTiles(stripId); });
  } else if (recordScroll_) {
    // After the last slice, the saved offset is applied again, because the scroll range was too
    // short until then.
    recordScroll_->horizontalScrollBar()->setValue(recordOffset_);
  }
}

// A tap during a generation only shows a toast. Otherwise the record becomes the manager's current
// item and pid, the app is told of the new item, and the refresh redraws the changed tiles and the
// insert button.
QWidget* MoreStylePanel::getHistoryItem(const ImageListItem& item, int index, const MoreStyleState& state) {
  const bool selected = !item.pid.isEmpty() && item.pid == ArtStyleManager::instance().currentPid;
  auto* tile = new RecordTile(item, index, selected, state.currentHover == index, bloc_.get());
  auto* tap = new CommonTap(
      [this, item] {
        if (generationRefuses()) {
          UIX::of().showToast(kBusyToast);
          return;
        }
        ArtStyleManager& manager = ArtStyleManager::instance();
        manager.currentHistoryItem = item;
        manager.currentPid = item.pid;
        LogX::d(QStringLiteral("选中的记录图片路径 ====》 ") + QString::fromStdString(item.toJson().dump()));
        event_wrapper::sendEvent(ChangeHistoryCurrentImgItem(item));
        bloc_->refresh();
      },
      tile);
  tap->setObjectName(QStringLiteral("recordTile%1").arg(index));
  return tap;
}

// Scrolls by a fixed step, clamped to the bar's range and animated over 300 ms. The animation is
// parented to the bar and deletes itself when it stops.
void MoreStylePanel::scrollRecords(bool right) {
  LogX::d(right ? QStringLiteral("右移====》") : QStringLiteral("《=======左移"));
  if (!recordScroll_) return;
  QScrollBar* bar = recordScroll_->horizontalScrollBar();
  const int target =
      std::clamp(bar->value() + (right ? 1 : -1) * sdPx(look::recordScroll), bar->minimum(), bar->maximum());
  auto* animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(300);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Fills the whole panel with the theme's panel colour, since the panel and its parts are
// translucent.
void MoreStylePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(look::panelFill));
}

}  // namespace art_merge
