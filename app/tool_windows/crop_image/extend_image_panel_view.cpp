/*
 * Builds and draws the lower panel of the canvas-extension window. It has a tab bar, a settings
 * page (prompt box, advanced and generate buttons) and a history page (a scrollable strip of
 * result tiles and an insert button). The view owns its ExtendImagePanelBloc and reads the parent
 * CropImageBloc's state. Each stateChanged signal, or a parent state pushed in, runs render().
 * render() replaces the tab bar and buttons only when a key describing them changes, then calls
 * syncTiles(), which reuses tiles by record pid. Removed controls go through retire(), since one
 * may be the sender of the tap being handled. Tile hover, selection and taps go through callbacks
 * that update one or both blocs and then refresh.
 */
#include "app/tool_windows/crop_image/extend_image_panel_view.h"

#include <cmath>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/manager/extend_image_manager.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/crop_image/crop_image_look.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/scale_tap.h"

namespace crop_image {

using l10n::I18N;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

namespace {

// Takes a control that is drawn anew out of its layout at once; it is deleted when control returns to
// the event loop (it may be the sender of the tap being handled).
void retire(QWidget* widget) {
  // Null is accepted so callers can pass a slot that was never filled.
  if (!widget) return;
  // Hiding and reparenting take the widget off screen and out of its layout immediately; only the
  // deletion waits.
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

bool promptEditable() {
  // The same states in which the bloc allows clearing; in any other state the prompt box is
  // read-only.
  const EnumAIState s = AIPanelManager::instance().genState;
  return s == EnumAIState::Normal || s == EnumAIState::PushImage;
}

QWidget* divider() {
  auto* line = new QWidget();
  line->setFixedWidth(1);
  // With auto-fill and the Window palette colour, the widget paints as a solid one-pixel line
  // without a style sheet.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, themeColor(look::divider));
  line->setPalette(palette);
  return line;
}

QWidget* iconTap(l10n::LangImgKey key, double size, std::function<void()> onTap, const QString& name) {
  // The icon is a square of sd(size) UI units; the tap callback is moved into the ScaleTap.
  auto* tap = new widget_collections::ScaleTap(
      std::move(onTap), new widgets::AssetImage(I18N::img(key), QSizeF(sd(size), sd(size))), 0.9, 0.8);
  tap->setObjectName(name);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

// The result picture of a record covering a square of `side` device pixels, cut to it from the top left.
widgets::PictureRequest thumbnailRequest(int side) {
  // Cover-fits the picture to a side-by-side square; the key suffix keeps this top-left cut apart
  // in the cache from other cuts of the same size.
  widgets::PictureRequest request = widgets::PictureRequest::fitting(widgets::ImageFit::cover, QSize(side, side));
  request.key += QStringLiteral("|topLeft");
  // Keeps the top-left part of the scaled picture, at most side pixels each way: a picture scaled
  // to 300x200 for side 200 keeps (0, 0, 200, 200), its left 200 columns.
  request.keep = [side](const QSize&, const QSize& scaled) {
    return QRect(0, 0, std::min(side, scaled.width()), std::min(side, scaled.height()));
  };
  return request;
}

// One tile of the history strip: a record's thumbnail, or (record null) the placeholder of the
// running generation.
class HistoryTile : public QWidget {
 public:
  // Selection and hover are asked through callbacks at every paint, so a tile never holds stale
  // view state; onDelete is used only for a record tile.
  HistoryTile(int index, std::optional<ImageListItem> record, std::function<bool()> isSelected,
              std::function<bool(int)> isHovered, std::function<void(int, bool)> onHover, std::function<void()> onTap,
              std::function<void()> onDelete)
      : index_(index),
        record_(std::move(record)),
        isSelected_(std::move(isSelected)),
        isHovered_(std::move(isHovered)),
        onHover_(std::move(onHover)),
        onTap_(std::move(onTap)) {
    setFixedSize(sdPx(look::tileSize), sdPx(look::tileSize));
    setCursor(Qt::PointingHandCursor);
    // The placeholder has no record, gets no thumbnail and gets no delete button.
    setObjectName(record_ ? QStringLiteral("cropHistoryTile") : QStringLiteral("cropHistoryGenerating"));
    if (record_) {
      loadThumbnail();
      delete_ = iconTap(l10n::LangImgKey::ic_delete, look::tileDeleteSize, std::move(onDelete),
                        QStringLiteral("cropHistoryDelete"));
      delete_->setParent(this);
      delete_->adjustSize();
      // The delete button sits in the bottom-right corner with a 4-unit gap and stays hidden until
      // sync() sees hover.
      const int gap = sdPx(4);
      delete_->move(width() - delete_->width() - gap, height() - delete_->height() - gap);
      delete_->setVisible(false);
    }
  }

  void sync() {
    // The delete button shows only while the view's hover index equals this tile's index, so
    // setIndex must run whenever records shift.
    if (delete_) delete_->setVisible(isHovered_(index_));
    update();
  }
  // A kept tile's place in the strip after the records changed.
  void setIndex(int index) { index_ = index; }
  bool hasThumbnail() const { return !thumbnail_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double radius = sd(look::tileRadius);
    // The selection gradient fills the whole tile; the inset clip below leaves it visible as a
    // rounded ring of tileBorder width.
    if (isSelected_()) {
      QLinearGradient gradient(box.topLeft(), box.bottomLeft());
      gradient.setColorAt(0, themeColor(look::selectStart));
      gradient.setColorAt(1, themeColor(look::selectEnd));
      painter.setPen(Qt::NoPen);
      painter.setBrush(gradient);
      painter.drawRoundedRect(box, radius, radius);
    }
    const double border = sd(look::tileBorder);
    const QRectF inner = box.adjusted(border, border, -border, -border);
    QPainterPath clip;
    clip.addRoundedRect(inner, radius, radius);
    painter.setClipPath(clip);
    if (record_) {
      painter.fillRect(inner, themeColor(look::placeholderFill));
      // Until a decode finishes only the placeholder fill shows; the thumbnail is stretched into
      // the inner rect.
      if (!thumbnail_.isNull()) painter.drawImage(inner, thumbnail_, QRectF(thumbnail_.rect()));
      if (isHovered_(index_)) painter.fillRect(inner, themeColor(look::hoverVeil));
    } else {
      painter.fillRect(inner, themeColor(look::placeholderFill));
      widgets::paintText(painter, inner, I18N::text(LangKey::generating),
                         widgets::Font_Regular_400(themeColor(look::white), sd(look::tileTextSize)), Qt::AlignCenter);
    }
  }
  void enterEvent(QEnterEvent*) override {
    // Only record tiles report hover; the placeholder never changes the hover index.
    if (record_) onHover_(index_, true);
  }
  void leaveEvent(QEvent*) override {
    if (record_) onHover_(index_, false);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is released outside the tile does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  int index_;
  std::optional<ImageListItem> record_;
  std::function<bool()> isSelected_;
  std::function<bool(int)> isHovered_;
  std::function<void(int, bool)> onHover_;
  std::function<void()> onTap_;
  // A tile is made once per record; the window's picture cache keeps the thumbnails, so only a record
  // never shown before is decoded, and that off the UI thread.
  void loadThumbnail() {
    // The side is in device pixels: a 64-unit-wide tile at ratio 1.5 asks for 96.
    const int side = int(std::lround(width() * devicePixelRatioF()));
    const widgets::PictureRequest request = thumbnailRequest(side);
    auto& cache = widgets::ScaledPictureCache::current();
    // A cache hit is used at once, so a tile rebuilt for a known record paints its picture in the
    // first frame.
    if (auto hit = cache.find(widgets::ScaledPictureCache::fileKey(record_->aiImg(), request))) {
      thumbnail_ = *hit;
      return;
    }
    base::launch(decodeThumbnail(record_->aiImg(), request), QStringLiteral("decoding an extension thumbnail"));
  }
  QCoro::Task<void> decodeThumbnail(QString path, widgets::PictureRequest request) {
    // The tile can be retired while the decode runs; the guard drops the result if it has been
    // deleted or the load gave nothing.
    QPointer<HistoryTile> self(this);
    const std::optional<QImage> image = co_await widgets::ScaledPictureCache::current().loadFile(path, request);
    if (!self || !image) co_return;
    thumbnail_ = *image;
    update();
  }

  QImage thumbnail_;
  QWidget* delete_ = nullptr;
};

}  // namespace

// The prompt box: the two prompt tabs on its top edge, the text, the editor button and the clear button.
class PromptBox : public QWidget {
 public:
  explicit PromptBox(ExtendImagePanelBloc* bloc) : bloc_(bloc) {
    // A column with the tab row on top and the box, holding the text and a column of icons,
    // filling the rest.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabs = new QHBoxLayout();
    tabs->setSpacing(0);
    positive_ = tab(LangKey::positive, false);
    negative_ = tab(LangKey::negative, true);
    tabs->addWidget(positive_);
    tabs->addWidget(negative_);
    tabs->addStretch(1);
    column->addLayout(tabs);
    box_ = new QWidget();
    box_->setObjectName(QStringLiteral("cropPromptBox"));
    auto* inside = new QHBoxLayout(box_);
    const int pad = sdPx(8);
    inside->setContentsMargins(pad, pad, pad, pad);
    edit_ = new QPlainTextEdit();
    edit_->setObjectName(QStringLiteral("cropPromptInput"));
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setPlaceholderText(I18N::text(LangKey::prompt_tip));
    edit_->setFont(widgets::Font_Regular_400(themeColor(look::white), sd(look::promptTextSize)).font());
    QPalette palette = edit_->palette();
    // A transparent base lets the rounded box painted in paintEvent show through the editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, themeColor(look::white));
    palette.setColor(QPalette::PlaceholderText, themeColor(look::promptHint));
    edit_->setPalette(palette);
    // textChanged also fires for setPlainText in render(); syncing_ keeps those changes from being
    // sent back to the bloc as typing.
    QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] {
      if (!syncing_) bloc_->promptTyped(edit_->toPlainText());
    });
    inside->addWidget(edit_, 1);
    auto* icons = new QVBoxLayout();
    icons->setSpacing(0);
    icons->addWidget(iconTap(
        l10n::LangImgKey::ic_prompt_tab_more_point2, look::promptIconSize,
        [this] { bloc_->add(ExtendImageHintEvent{}); }, QStringLiteral("cropPromptEditor")));
    icons->addStretch(1);
    clear_ = iconTap(
        l10n::LangImgKey::ic_prompt_delete, look::promptIconSize, [this] { bloc_->clearPrompt(); },
        QStringLiteral("cropPromptClear"));
    icons->addWidget(clear_);
    inside->addLayout(icons);
    column->addWidget(box_, 1);
  }

  void render(const ExtendImagePanelState& state) {
    showNegative_ = state.showNegative;
    const QString text = state.promptController->text;
    // The text is replaced only when it differs, since setPlainText resets the cursor; after a
    // replacement the cursor goes to the end.
    if (edit_->toPlainText() != text) {
      syncing_ = true;
      edit_->setPlainText(text);
      edit_->moveCursor(QTextCursor::End);
      syncing_ = false;
    }
    // Generation states other than Normal and PushImage make the box read-only.
    edit_->setReadOnly(!promptEditable());
    // The clear button is shown only when there is text to clear.
    clear_->setVisible(!text.isEmpty());
    positive_->update();
    negative_->update();
    update();
  }

  QPlainTextEdit* edit() const { return edit_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(look::promptBox));
    const double r = sd(look::promptRadius);
    // The tabs and the editor are transparent, so this rounded rect under box_ is the visible box.
    painter.drawRoundedRect(QRectF(box_->geometry()), r, r);
    QWidget* selected = showNegative_ ? negative_ : positive_;
    // The open tab is joined to the box below it.
    painter.drawRoundedRect(QRectF(selected->geometry()).adjusted(0, 0, 0, r), r, r);
  }

 private:
  QWidget* tab(LangKey key, bool negative) {
    auto* label =
        new widget_collections::ScaleTap([this, negative] { bloc_->showPrompt(negative); }, new TabText(key), 1.0, 1.0);
    label->setObjectName(negative ? QStringLiteral("cropPromptNegative") : QStringLiteral("cropPromptPositive"));
    label->setFixedSize(sdPx(look::promptTabWidth), sdPx(look::promptTabHeight));
    label->setCursor(Qt::PointingHandCursor);
    return label;
  }

  class TabText : public QWidget {
   public:
    explicit TabText(LangKey key) : key_(key) { setFixedSize(sdPx(look::promptTabWidth), sdPx(look::promptTabHeight)); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      widgets::paintText(painter, QRectF(rect()), I18N::text(key_),
                         widgets::Font_Regular_400(themeColor(look::white), sd(look::promptTextSize)), Qt::AlignCenter);
    }

   private:
    LangKey key_;
  };

  ExtendImagePanelBloc* bloc_;
  QWidget* positive_ = nullptr;
  QWidget* negative_ = nullptr;
  QWidget* box_ = nullptr;
  QPlainTextEdit* edit_ = nullptr;
  QWidget* clear_ = nullptr;
  bool showNegative_ = false;
  bool syncing_ = false;
};

ExtendImagePanelView::ExtendImagePanelView(CropImageBloc* parentBloc, QWidget* parent)
    : QWidget(parent), parentBloc_(parentBloc) {
  setObjectName(QStringLiteral("extendImagePanel"));
  router_wrapper::RouteSettings settings;
  // The parent's route settings are copied when present; otherwise the bloc gets default settings.
  if (parentBloc_->state()->settings) settings = *parentBloc_->state()->settings;
  bloc_ = std::make_unique<ExtendImagePanelBloc>(settings);
  // The init event is only queued here, so state_ read next is the bloc's first state, before the
  // init emission arrives.
  bloc_->add(ExtendImagePanelInitEvent{});
  state_ = bloc_->state();
  parentState_ = std::static_pointer_cast<CropImageState>(parentBloc_->state());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  tabRow_ = new QHBoxLayout();
  tabRow_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(tabRow_);
  auto* area = new QWidget();
  area->setFixedHeight(sdPx(look::panelAreaHeight));
  // Index 0 is the settings page and 1 the history page; render() selects them by these indices.
  pages_ = new QStackedLayout(area);
  pages_->addWidget(buildSettings());
  pages_->addWidget(buildHistory());
  column->addWidget(area);
  column->addStretch(1);

  // Every emission replaces the held state and redraws, which also resyncs the tiles.
  connect(bloc_.get(), &bramble::BlocBase::stateChanged, this, [this] {
    state_ = bloc_->state();
    render();
  });
  render();
}

// The bloc is closed before the unique_ptr destroys it.
ExtendImagePanelView::~ExtendImagePanelView() { bloc_->close(); }

void ExtendImagePanelView::setParentState(std::shared_ptr<CropImageState> state) {
  parentState_ = std::move(state);
  render();
}

void ExtendImagePanelView::refresh() { bloc_->refresh(); }

// Without a parent state this is 0, the settings tab.
int ExtendImagePanelView::getCurrentState() const { return parentState_ ? parentState_->currentState : 0; }

QWidget* ExtendImagePanelView::buildSettings() {
  auto* page = new QWidget();
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, sdPx(8), 0, 0);
  row->setSpacing(sdPx(12));
  promptBox_ = new PromptBox(bloc_.get());
  row->addWidget(promptBox_, 1);
  row->addWidget(divider());
  auto* side = new QWidget();
  side->setFixedWidth(sdPx(look::settingsSideWidth));
  generateRow_ = new QHBoxLayout(side);
  generateRow_->setContentsMargins(0, 0, 0, 0);
  generateRow_->setSpacing(0);
  generateRow_->addStretch(1);
  QWidget* advanced = ai_base::getWinMainBtn(
      I18N::text(LangKey::advanced), QSizeF(look::advancedWidth, look::advancedHeight),
      QMarginsF(0, 0, look::advancedRightMargin, 0), [] {
        // The operation is set on the shared AI parameters before the launch, so the advanced
        // window opens on the extension operation.
        AIPanelManager::instance().aiParams.operation = AIOperateKey::expand_pic;
        Json args = Json::object();
        args["currentOperate"] = "expand_pic";
        base::launch(multi_window::launchMultiWindow(multi_window::EnumWindow::AI_SD_ADVANCE, std::move(args)),
                     QStringLiteral("open the advanced settings"));
      });
  advanced->setObjectName(QStringLiteral("cropAdvanced"));
  // The row holds stretch, advanced and stretch; render() inserts the generate button at index 2,
  // between the advanced button and the last stretch.
  generateRow_->addWidget(advanced);
  generateRow_->addStretch(1);
  row->addWidget(side);
  return page;
}

QWidget* ExtendImagePanelView::buildHistory() {
  auto* page = new QWidget();
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, sdPx(8), 0, 0);
  row->setSpacing(sdPx(8));
  row->addWidget(ai_base::Arrow(true, [this] { arrowFunc(true); }));
  strip_ = new QScrollArea();
  strip_->setObjectName(QStringLiteral("cropHistoryStrip"));
  strip_->setFrameShape(QFrame::NoFrame);
  strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The strip keeps tiles_ at its own size, so the row can be wider than the viewport and be
  // scrolled.
  strip_->setWidgetResizable(false);
  strip_->setStyleSheet(QStringLiteral("background: transparent;"));
  connect(strip_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { historyOffset_ = value; });
  row->addWidget(strip_, 1);
  row->addWidget(ai_base::Arrow(false, [this] { arrowFunc(false); }));
  row->addWidget(divider());
  auto* side = new QWidget();
  side->setFixedWidth(sdPx(look::historySideWidth));
  insertRow_ = new QHBoxLayout(side);
  insertRow_->setContentsMargins(0, 0, 0, 0);
  row->addWidget(side);
  return page;
}

void ExtendImagePanelView::arrowFunc(bool left) {
  // From where the strip is, and never past its ends: an offset left beyond an end would swallow the
  // next press the other way.
  QScrollBar* bar = strip_->horizontalScrollBar();
  const int step = sdPx(left ? -look::arrowStep : look::arrowStep);
  // A value of 100, a step of -200 and a minimum of 0 give a target of 0, not -100.
  const int target = std::clamp(bar->value() + step, bar->minimum(), bar->maximum());
  historyOffset_ = target;
  // The one animation is made on first use and reused; stopping it and starting from the current
  // value lets quick presses continue from wherever the strip is.
  if (!scroll_) {
    scroll_ = new QVariantAnimation(this);
    scroll_->setEasingCurve(QEasingCurve::InOutQuad);
    scroll_->setDuration(look::arrowAnimationMs);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { strip_->horizontalScrollBar()->setValue(value.toInt()); });
  }
  scroll_->stop();
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(target);
  scroll_->start();
}

void ExtendImagePanelView::syncTiles() {
  const ExtendImageManager& manager = ExtendImageManager::instance();
  const bool generating = AIPanelManager::instance().isStateGenerating();
  QString signature;
  // The signature lists the pids in order, e.g. "|a|b"; it is never "none", so the first call
  // always builds the tiles.
  for (const ImageListItem& item : manager.data.list) signature += QLatin1Char('|') + item.pid;
  if (!tiles_) {
    tiles_ = new QWidget();
    auto* row = new QHBoxLayout(tiles_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sdPx(look::tileGap));
    // The row is as wide as its tiles whenever they change, also when a tile shows a moment after it
    // was added: the strip does not resize what it scrolls.
    row->setSizeConstraint(QLayout::SetFixedSize);
    strip_->setWidget(tiles_);
    tilesSignature_ = QStringLiteral("none");
  }
  auto* row = static_cast<QHBoxLayout*>(tiles_->layout());
  // Saved before the row is rebuilt and restored after its new size is computed, so a change of
  // records does not jump the strip.
  const int scroll = strip_->horizontalScrollBar()->value();
  bool changed = false;
  // A generation starting or ending, or a record coming or going, changes only the tiles concerned:
  // a long strip's tiles (and their pictures) stay, so a redraw of the window never makes them all again.
  if (signature != tilesSignature_) {
    tilesSignature_ = signature;
    changed = true;
    while (QLayoutItem* item = row->takeAt(0)) delete item;
    std::map<QString, QPointer<QWidget>> kept;
    const QList<ImageListItem> records = manager.data.list;
    for (int i = 0; i < records.size(); ++i) {
      const ImageListItem record = records[i];
      HistoryTile* tile = nullptr;
      // A tile is reused only if its pid has one and it still exists; reused entries leave the old
      // map, so what remains there belongs to records that are gone.
      if (auto found = recordTiles_.find(record.pid); found != recordTiles_.end() && found->second) {
        tile = static_cast<HistoryTile*>(found->second.data());
        tile->setIndex(i);
        recordTiles_.erase(found);
      } else {
        tile = new HistoryTile(
            i, record,
            [this, pid = record.pid] {
              // A record tile is selected when the parent's chosen item has the same pid.
              const auto& shown = parentBloc_->cropState().currentChooseItem;
              return shown && shown->pid == pid;
            },
            [this](int index) { return state_->hoverIndex == index; },
            [this](int index, bool entered) {
              // Hover is written straight into the bloc state; the refresh then re-renders, and
              // sync() shows or hides the delete buttons.
              bloc_->state()->hoverIndex = entered ? index : -1;
              refresh();
            },
            [this, record] {
              // Choosing a record sets the parent's shown item and refreshes both blocs so the
              // canvas and the tiles both redraw.
              parentBloc_->cropState().currentChooseItem = record;
              parentBloc_->refresh();
              refresh();
            },
            [this, record] {
              // The dialog may answer after the view is gone, so the guard turns the answer into a
              // no-op then.
              QPointer<ExtendImagePanelView> self(this);
              dialogs::TipDialogWidgets::showDeleteHistoryItemDialog([self, record] {
                if (!self) return;
                // The hover index is cleared because the hovered tile's record is being deleted.
                self->bloc_->state()->hoverIndex = -1;
                base::launch(self->parentBloc_->deleteImg(record), QStringLiteral("delete an extension result"));
                self->refresh();
              });
            });
      }
      row->addWidget(tile);
      // A widget added to a shown row is shown only once control returns to the event loop, and the
      // row's size below would leave it out.
      tile->show();
      kept[record.pid] = tile;
    }
    // A deleted record's tile may be the sender of the tap being handled.
    for (auto& [pid, gone] : recordTiles_) retire(gone);
    recordTiles_ = std::move(kept);
    // The row was emptied above, so an existing placeholder is put back at the front.
    if (generatingTile_) row->insertWidget(0, generatingTile_);
  }
  // The placeholder is made when a generation starts and retired when it ends, independently of
  // the record tiles.
  if (generating != bool(generatingTile_)) {
    changed = true;
    if (generating) {
      generatingTile_ = new HistoryTile(
          -1, std::nullopt, [this] { return !parentBloc_->cropState().currentChooseItem.has_value(); },
          [](int) { return false; }, [](int, bool) {},
          [this] {
            parentBloc_->cropState().currentChooseItem.reset();
            parentBloc_->refresh();
            refresh();
          },
          {});
      row->insertWidget(0, generatingTile_);
      generatingTile_->show();
    } else {
      // The placeholder may be the sender of the tap being handled.
      retire(generatingTile_);
      generatingTile_ = nullptr;
    }
  }
  if (changed) {
    // The fixed-size row is resized now, so the scroll range is current before the saved value is
    // restored.
    row->activate();
    strip_->horizontalScrollBar()->setValue(scroll);
  }
  // Every tile is synced on each render, since hover and selection change without changing the
  // signature; retired tiles have no parent and are skipped.
  for (QObject* child : tiles_->children()) {
    if (auto* tile = dynamic_cast<HistoryTile*>(child)) tile->sync();
  }
}

void ExtendImagePanelView::render() {
  // Nothing is drawn until both the panel state and the parent state exist.
  if (!state_ || !parentState_) return;
  const bool hasHistory = !ExtendImageManager::instance().isEmpty();
  QList<LangKey> tabs{LangKey::tab_extend_img_setting};
  if (hasHistory) tabs << LangKey::tab_extend_img_list;
  const int current = getCurrentState();
  // The panel is drawn again on every progress tick of a generation and on every hover; a control
  // built anew between a press and its release loses the tap, so the tab bar and the buttons are only
  // replaced when what they show changes.
  QString tabBarKey = QString::number(current);
  for (LangKey key : tabs) tabBarKey += QLatin1Char('|') + I18N::text(key);
  if (!tabBar_ || tabBarKey != tabBarKey_) {
    tabBarKey_ = tabBarKey;
    retire(tabBar_);
    tabBar_ = ai_base::getAIWinTapBar(current, tabs, [this](int i) {
      // A tab tap goes to the parent bloc, which owns currentState.
      parentBloc_->add(SelectTabEvent(i));
      refresh();
    });
    tabRow_->addWidget(tabBar_);
  }
  // Tab 0 shows settings; any other tab shows the history page.
  pages_->setCurrentIndex(current == 0 ? 0 : 1);

  promptBox_->render(*state_);
  // The existing button is reused when it can be updated; otherwise a new one goes at index 2 of
  // the settings side row, and none is inserted if none is made.
  if (!ai_base::updateGenerateAIButton(generateButton_, parentBloc_)) {
    retire(generateButton_);
    generateButton_ = ai_base::generateAIButton(parentBloc_);
    if (generateButton_) generateRow_->insertWidget(2, generateButton_);
  }

  const bool shown = parentBloc_->cropState().currentChooseItem.has_value();
  // The key holds the shown state and the translated label, so the button is replaced only when
  // either changes.
  const QString insertKey = (shown ? QStringLiteral("on|") : QStringLiteral("off|")) + I18N::text(LangKey::insert_ps);
  if (!insertButton_ || insertKey != insertKey_) {
    insertKey_ = insertKey;
    retire(insertButton_);
    insertButton_ = ai_base::InsertBtn(shown, [this] {
      // The choice is checked again at tap time, since it can change after the button was built.
      if (parentBloc_->cropState().currentChooseItem) {
        base::launch(parentBloc_->insertHistoryToPS(), QStringLiteral("insert the shown extension result"));
      }
    });
    insertRow_->addWidget(insertButton_, 0, Qt::AlignCenter);
  }
  // The tiles are synced on every render, also while the settings page is showing.
  syncTiles();
}

}  // namespace crop_image
