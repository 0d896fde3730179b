/*
 * Builds the style panel's pickers: a quick strip of a custom tile, up to kMaxStyles styles of the
 * first category and a "more" tile, and a sheet over the window with category tabs above a grid of
 * the chosen category. Every tile writes its choice through a StyleContext, which reaches the
 * bloc's live state when there is a bloc and a bare state otherwise, then sends
 * ChangeMoreStylePic. Choices are refused with a toast while the window is sorting or generating.
 * The sheet loads each category through the art-style manager, makes only the grid rows near the
 * view, and rebuilds itself when a tab is picked while keeping its grid.
 */
#include "app/tool_windows/art_merge/style_panel/style_strip.h"

#include <chrono>
#include <map>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/tool_windows/art_merge/art_fusion_utils.h"
#include "app/tool_windows/art_merge/style_panel/panel_look.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "foundation/widget_collections/scale_tap.h"

namespace art_merge {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using l10n::LangKey;
using widget_collections::CommonTap;
using widgets::sdPx;
using widgets::themeColor;

// The picker installed by setStylePicker; while it is empty, pickCustom falls back to the system
// file dialog.
StylePicker& stylePicker() {
  static StylePicker picker;
  return picker;
}

// Microseconds since the epoch, never the same twice in one window.
std::int64_t customStyleId() {
  static std::int64_t last = 0;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Two calls within the same microsecond still get different ids, since the second takes last +
  // 1; a clock stepping back never yields an id below the last one.
  last = std::max(now, last + 1);
  return last;
}

QCoro::Task<std::optional<QString>> pickWithSystemDialog() { co_return co_await FilePickerUtils::open(); }

// A custom style is uploaded and fused like a style picture from the service, so it must read as one,
// whole, within the size the window takes such pictures at. Decoded small: only whether it reads counts.
widgets::PictureRequest customStyleCheck() {
  return widgets::PictureRequest::fitting(widgets::ImageFit::contain, QSize(64, 64),
                                          widgets::PictureRequest::kMaxNetworkPixels);
}

// A square (or given) box whose child fills it inside the selection frame's width; the frame shows
// when the tile is the chosen one.
class FramedTile : public QWidget {
 public:
  FramedTile(QWidget* child, QSize size, bool selected, QRgb fill = look::tileFill) : selected_(selected), fill_(fill) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    // The inset is fixed at construction: a tile changes its selected look only by being made
    // anew.
    const int inset = selected ? sdPx(look::frameWidth) : 0;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    // The property makes the choice readable through QObject::property without knowing the
    // FramedTile type.
    setProperty("selected", selected);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The rounded gradient is the frame; the fill drawn inside the inset below covers all of it
    // but a band of frameWidth.
    if (selected_) {
      QLinearGradient gradient(0, 0, 0, height());
      gradient.setColorAt(0, themeColor(look::selectStart));
      gradient.setColorAt(1, themeColor(look::selectEnd));
      painter.setBrush(gradient);
      painter.drawRoundedRect(QRectF(rect()), sd(look::tileRadius), sd(look::tileRadius));
    }
    const double inset = selected_ ? sd(look::frameWidth) : 0;
    painter.setBrush(themeColor(fill_));
    // Square corners inside the frame; unselected tiles fill their whole box.
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  }

 private:
  bool selected_;
  QRgb fill_;
};

// A dark veil over a tile with a picture above a text, centred.
class VeilLabel : public QWidget {
 public:
  VeilLabel(LangImgKey image, const QString& text, double imageSize, QRgb veil = look::veil) : veil_(veil) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sdPx(4));
    column->addStretch(1);
    // The image side is given in design units and scaled here with sd.
    column->addWidget(new widgets::AssetImage(I18N::img(image), QSizeF(sd(imageSize), sd(imageSize))), 0,
                      Qt::AlignHCenter);
    column->addWidget(
        new widgets::TextView(text, widgets::Font_Regular_400(themeColor(look::text), sd(look::tileFont))), 0,
        Qt::AlignHCenter);
    column->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(veil_));
  }

 private:
  QRgb veil_;
};

// Children stacked over each other, each filling the box.
class Stack : public QWidget {
 public:
  explicit Stack(std::initializer_list<QWidget*> layers) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Null layers are skipped, so a tile without a picture stacks the veil alone.
    for (QWidget* layer : layers) {
      if (layer) layer->setParent(this);
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Every widget child, including any added after construction, is stretched over the whole box
    // on each resize.
    for (QObject* child : children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(rect());
    }
  }
};

QSize tileSize() { return QSize(sdPx(look::tile), sdPx(look::tile)); }

// The category tabs in one painted strip: a service may list thousands of categories, and one
// widget per tab made the sheet take seconds to open. Only the tabs in the exposed part are drawn;
// a tap goes through the window's tap debounce like every other tile.
class TagTabStrip : public QWidget {
 public:
  // Every tab takes an equal share of `barWidth`.
  TagTabStrip(std::vector<QString> names, int selected, qint64 barWidth, std::function<void(int)> onTap)
      : names_(std::move(names)), selected_(selected), onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_TranslucentBackground);
    const qint64 width = std::min<qint64>(barWidth, QWIDGETSIZE_MAX);
    // The width is capped at QWIDGETSIZE_MAX, then shared equally with at least one pixel per tab:
    // three names over 750 pixels give 250 each, and an empty list divides by one.
    tabWidth_ = static_cast<int>(std::max<qint64>(1, width / std::max<qint64>(1, qint64(names_.size()))));
    setFixedSize(static_cast<int>(width), sdPx(look::tabHeight));
    setCursor(Qt::PointingHandCursor);
  }

  QRect tabRect(int index) const { return QRect(index * tabWidth_, 0, tabWidth_, height()); }
  int tabAt(QPoint at) const {
    const int index = at.x() / tabWidth_;
    return at.x() >= 0 && index < static_cast<int>(names_.size()) && rect().contains(at) ? index : -1;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const widgets::TextStyle style = widgets::Font_Regular_400(themeColor(look::text), sd(14));
    // Only tabs touching the exposed rectangle are painted: with 100-pixel tabs, an exposed area
    // from x 250 to 449 paints tabs 2 to 4.
    const int first = std::max(0, event->rect().left() / tabWidth_);
    const int last = std::min(static_cast<int>(names_.size()) - 1, event->rect().right() / tabWidth_);
    for (int i = first; i <= last; ++i) {
      const QRectF tab = tabRect(i);
      widgets::paintText(painter, tab.adjusted(0, 0, 0, -sd(look::indicatorHeight)), names_[i], style);
      // Only the selected tab gets an indicator: a bar half the tab's width, centred along its
      // bottom.
      if (i != selected_) continue;
      const double w = tab.width() / 2.0;
      const double h = sd(look::indicatorHeight);
      const QRectF bar(tab.left() + (tab.width() - w) / 2.0, tab.bottom() - h, w, h);
      QLinearGradient gradient(bar.left(), 0, bar.right(), 0);
      gradient.setColorAt(0, themeColor(look::selectStart));
      gradient.setColorAt(1, themeColor(look::selectEnd));
      painter.setPen(Qt::NoPen);
      painter.setBrush(gradient);
      // The corner radius is kept to half the bar's height so the rounding never exceeds the bar.
      const double r = std::min(sd(look::indicatorRadius), h / 2.0);
      painter.drawRoundedRect(bar, r, r);
    }
  }
  // Accepting the press is what makes this strip receive the matching release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    const int index = tabAt(event->position().toPoint());
    // Only a left-button release over a tab fires; a release past the last tab or outside the
    // strip is dropped.
    if (event->button() != Qt::LeftButton || index < 0 || !onTap_) return;
    // The hit captures its own copy of the callback and the index rather than the strip.
    const auto onTap = onTap_;
    widget_collections::base_button_tap::ValidHit([onTap, index] { onTap(index); });
  }

 private:
  std::vector<QString> names_;
  int selected_;
  int tabWidth_;
  std::function<void(int)> onTap_;
};

// The sheet's panel: rounded at the top, the sheet's grey.
class SheetPanel : public QWidget {
 public:
  SheetPanel() { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double r = sd(10);
    // The rect is extended r below the bottom edge, so only the top corners show rounded.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    painter.fillPath(path, themeColor(look::sheetFill));
  }
};

// A grid of equal tiles that makes only the tiles of the rows in view (and one row either side)
// and lets go of the others as they scroll out, so a category of twenty thousand styles costs what
// three rows cost, and only the tiles in view load their pictures.
class RowsInView : public QScrollArea {
 public:
  using TileMaker = std::function<QWidget*(int index)>;

  RowsInView(int count, int columns, int rowHeight, TileMaker maker)
      : count_(std::max(0, count)),
        columns_(std::max(1, columns)),
        rowHeight_(std::max(1, rowHeight)),
        maker_(std::move(maker)),
        body_(new QWidget) {
    setObjectName(QStringLiteral("styleGridRows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body is sized by hand to the height of every row, so the scroll bar spans the whole
    // category although only a few tiles exist.
    setWidgetResizable(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    // After setWidget, which turns the body's fill on: the sheet's dark panel shows through the rows.
    setWidget(body_);
    body_->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  }

  int tileCount() const { return static_cast<int>(tiles_.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // Rows round up: ten styles in four columns give three rows.
    const int rows = (count_ + columns_ - 1) / columns_;
    body_->resize(viewport()->width(), rows * rowHeight_);
    place();
  }
  bool viewportEvent(QEvent* event) override {
    // The viewport's own resizes, such as the scroll bar appearing, also place the tiles again.
    if (event->type() == QEvent::Resize) place();
    return QScrollArea::viewportEvent(event);
  }

 private:
  void place() {
    // The scroll bar's coming or going changes the room beside it.
    if (body_->width() != viewport()->width()) body_->resize(viewport()->width(), body_->height());
    const int columnWidth = viewport()->width() / columns_;
    const int top = verticalScrollBar()->value();
    // One extra row is kept above and below the view: with 110-pixel rows, a scroll value of 300
    // and a 320-pixel viewport give firstRow 1 and lastRow 6, so indices from one row of columns
    // up to seven rows exist, capped at the count.
    const int firstRow = std::max(0, top / rowHeight_ - 1);
    const int lastRow = (top + viewport()->height()) / rowHeight_ + 1;
    const int first = firstRow * columns_;
    const int end = std::min(count_, (lastRow + 1) * columns_);
    // Tiles outside that range are hidden at once and freed through deleteLater.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
      if (it->first < first || it->first >= end) {
        it->second->hide();
        it->second->deleteLater();
        it = tiles_.erase(it);
      } else {
        ++it;
      }
    }
    for (int i = first; i < end; ++i) {
      // operator[] adds a null entry for an index not yet made, which the maker then fills; a tile
      // already made is only moved.
      auto& tile = tiles_[i];
      if (!tile) {
        tile = maker_(i);
        tile->setParent(body_);
      }
      // A tile with a valid size hint keeps that size, centred in its column; otherwise it fills
      // the whole cell.
      const QSize size = tile->sizeHint().isValid() ? tile->sizeHint() : QSize(columnWidth, rowHeight_);
      const int row = i / columns_;
      const int column = i % columns_;
      tile->setGeometry(column * columnWidth + (columnWidth - size.width()) / 2, row * rowHeight_, size.width(),
                        size.height());
      tile->show();
    }
  }

  int count_;
  int columns_;
  int rowHeight_;
  TileMaker maker_;
  QWidget* body_;
  std::map<int, QWidget*> tiles_;
};

}  // namespace

// Installing an empty picker sends pickCustom back to the system dialog.
void setStylePicker(StylePicker picker) { stylePicker() = std::move(picker); }

// With a bloc, the bloc's current state is read on every call; otherwise the state pointer given
// at creation.
MoreStyleState& StyleContext::current() const { return bloc ? *bloc->state() : *state; }

bool StyleContext::refusesChoice() const {
  // Without a window bloc every choice is allowed.
  if (!windowBloc) return false;
  const EnumAIState now = windowBloc->panel().genState;
  return now == EnumAIState::Sorting || now == EnumAIState::Generating;
}

void StyleContext::chooseServerStyle(const PicItem& item) const {
  // A style without an id is recorded as 0.
  current().currentChooseId = item.id.value_or(0);
  current().currentChooseImagePath = ArtFusionUtils::FormateImgUrl(item);
  // Choosing a server style drops any custom picture, so a custom tile built afterwards shows no
  // frame.
  current().customStylePic.clear();
  current().moreStyleItem = item;
  // The manager's weight follows the chosen style: its own weight, or 1.0 when it brings none.
  ArtStyleManager::instance().weight = styleWeightOf(item);
  // Sent only after state and weight are set, so handlers read the new choice.
  event_wrapper::sendEvent(ChangeMoreStylePic(item));
}

PanelListview::PanelListview(StyleContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("stylePanelStrip"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Tile order is fixed: custom first, then up to kMaxStyles of the first category's styles, then
  // the more tile.
  tiles_.push_back(customItem());
  const std::vector<PicItem>& styles = *context_.current().picList;
  const int shown = std::min(static_cast<int>(styles.size()), kMaxStyles);
  for (int i = 0; i < shown; ++i) tiles_.push_back(styleItem(styles[static_cast<std::size_t>(i)], i));
  tiles_.push_back(moreItem());
  // The free room is spread evenly around the tiles.
  row->addStretch(1);
  for (QWidget* tile : tiles_) {
    row->addWidget(tile);
    row->addStretch(1);
  }
}

QWidget* PanelListview::customItem() {
  const QString& path = context_.current().customStylePic;
  QWidget* picture =
      path.isEmpty() ? nullptr : ai_base::RenderImage(path, QSizeF(look::tile, look::tile), widgets::ImageFit::cover);
  // The veil always shows; the picked picture, when there is one, lies beneath it.
  auto* face = new Stack({picture, new VeilLabel(LangImgKey::ic_insert, I18N::text(LangKey::custom), 20)});
  // The custom tile is framed whenever a custom picture is set.
  auto* tile = new FramedTile(face, tileSize(), !path.isEmpty());
  auto* tap = new CommonTap([this] { base::launch(pickCustom(), QStringLiteral("picking a custom style")); }, tile);
  tap->setObjectName(QStringLiteral("customStyleTile"));
  return tap;
}

QCoro::Task<void> PanelListview::pickCustom() {
  if (context_.refusesChoice()) {
    UIX::of().showToast(kBusyToast);
    co_return;
  }
  // A second tap while a pick is under way returns without opening another picker.
  if (isPicking_) co_return;
  isPicking_ = true;
  // The guarded pointers tell after each await whether the strip and the bloc still exist; the
  // context is copied so the coroutine does not read it through the strip.
  const QPointer<PanelListview> self(this);
  const StyleContext context = context_;
  const QPointer<MoreStyleBloc> bloc(context.bloc);
  try {
    StylePicker picker = stylePicker() ? stylePicker() : StylePicker(pickWithSystemDialog);
    const std::optional<QString> path = co_await picker();
    // A cancelled dialog or an empty path counts as no pick: nothing changes and no toast shows.
    const bool isPicked = path && !path->isEmpty();
    std::optional<QImage> picture;
    if (isPicked) {
      LogX::d(QStringLiteral("自定义风格图片 ") + *path);
      // The picker takes any file; only a picture the service can take becomes the style. Read off
      // the UI thread: the designer may pick a file of any size.
      QCoro::Task<std::optional<QImage>> reading = widgets::decodeScaledFile(*path, customStyleCheck());
      picture = co_await std::move(reading);
    }
    // Nothing to do when the panel closed while the file was picked or read.
    const bool isPanelGone = context.bloc && !bloc;
    if (isPicked && !isPanelGone && !picture) {
      LogX::w(QStringLiteral("自定义风格不是可用的图片：") + *path);
      UIX::of().showToast(I18N::text(LangKey::custom_style_not_picture));
    } else if (isPicked && !isPanelGone) {
      PicItem item;
      item.img = *path;
      item.isLocalPick = true;
      item.res_version = 1;
      item.id = customStyleId();
      item.extra_data = Json::object();
      context.current().moreStyleItem = item;
      ArtStyleManager::instance().weight = 1.0;
      context.current().customStylePic = *path;
      context.current().currentChooseImagePath.clear();
      event_wrapper::sendEvent(ChangeMoreStylePic(item));
    }
  } catch (const std::exception& error) {
    // Failures of the picker or the read are only logged; the picking flag is still cleared below.
    LogX::d(QString::fromUtf8(error.what()));
  }
  // The flag is cleared only while the strip exists; a strip already destroyed has no flag to
  // clear.
  if (self) self->isPicking_ = false;
}

QWidget* PanelListview::styleItem(const PicItem& item, int index) {
  const QString url = ArtFusionUtils::FormateImgUrl(item);
  QWidget* picture = widgets::ImageLoaderX::of().loadImage(url, I18N::img(LangImgKey::style_placeholder));
  // A tile is framed when its formatted URL equals the chosen path, so after a custom pick, which
  // clears that path, none is.
  auto* tile = new FramedTile(picture, tileSize(), url == context_.current().currentChooseImagePath);
  auto* tap = new CommonTap(
      [context = context_, item, url] {
        if (context.refusesChoice()) {
          UIX::of().showToast(kBusyToast);
          return;
        }
        context.chooseServerStyle(item);
        LogX::d(QStringLiteral("选中的风格图片路径 ====》 ") + url);
        LogX::d(QStringLiteral("选中的风格额外配置 ====》 ") + QString::fromStdString(item.extra_data.dump()));
        // A bloc refresh draws the panel again with the new frame.
        if (context.bloc) context.bloc->refresh();
      },
      tile);
  tap->setObjectName(QStringLiteral("styleTile%1").arg(index));
  return tap;
}

QWidget* PanelListview::moreItem() {
  // The arrow points down while the sheet is up, up otherwise.
  const bool up = context_.current().dialogUp;
  auto* face = new VeilLabel(up ? LangImgKey::ic_down_arrow : LangImgKey::ic_up_arrow, I18N::text(LangKey::more_style),
                             16, look::tileFill);
  auto* tile = new FramedTile(face, tileSize(), false);
  auto* tap = new CommonTap(
      [context = context_] {
        // The flag is set before the event is sent, so anything handling it already sees the sheet
        // as up.
        context.current().dialogUp = true;
        event_wrapper::sendEvent(MoreStyleDialog{});
      },
      tile);
  tap->setObjectName(QStringLiteral("moreStyleTile"));
  return tap;
}

double tagBarWidth(const std::vector<MixType>& categories) {
  double width = 0;
  for (const MixType& type : categories)
    width += type.name.value_or(QString()).size() <= 2 ? look::shortTab : look::longTab;
  return width;
}

PanelSuperList::PanelSuperList(StyleContext context, std::function<void()> onChosen, QWidget* parent)
    : HeaderAndFooterStaggeredListView(context.current().listController, parent),
      context_(std::move(context)),
      onChosen_(std::move(onChosen)) {
  setObjectName(QStringLiteral("styleGrid"));
}

// The page argument is not used: a category comes whole in one answer.
QCoro::Task<SharedMixStyle> PanelSuperList::getItemData(int) {
  // The tab's category is asked for by its own id; a sheet without categories has nothing to ask.
  const std::optional<std::int64_t> id = context_.current().currentTag.categoryId;
  // Without a category id the answer stays an empty list and the count becomes 0.
  SharedMixStyle styles = std::make_shared<const MixStyle>();
  if (id) styles = co_await ArtStyleManager::instance().getMixStyleList(*id);
  // The count is read by StyleGridBox::build to decide whether to lay the bottom shadow.
  ArtStyleManager::instance().styleCount = static_cast<int>(styles->list.size());
  co_return styles;
}

std::vector<StyleRef> PanelSuperList::dataSource(const SharedMixStyle& answer) {
  std::vector<StyleRef> styles;
  if (!answer) return styles;
  styles.reserve(answer->list.size());
  // Each ref points at one item while sharing ownership of the whole answer, so the items live as
  // long as any ref does.
  for (const PicItem& item : answer->list) styles.emplace_back(answer, &item);
  return styles;
}

int PanelSuperList::tilesInView() const {
  // Zero until a grid has been built, or when the grid held is not a RowsInView.
  const auto* rows = dynamic_cast<const RowsInView*>(rows_.data());
  return rows ? rows->tileCount() : 0;
}

QWidget* PanelSuperList::childBuilder(widget_collections::SuperListState state) {
  const int count = static_cast<int>(controller->itemList.size());
  // The grid takes the item count at build time; its maker guards against a list that has since
  // shrunk.
  auto* rows = new RowsInView(count, crossAxisCount(), sdPx(look::gridTileHeight), [this](int index) -> QWidget* {
    // A grid of a category left behind may still scroll before it goes.
    if (index >= static_cast<int>(controller->itemList.size())) return new QWidget();
    return childItemBuilder(this, index);
  });
  rows_ = rows;
  if (controller->scrollController) controller->scrollController->attach(rows);
  const widgets::LoadingStyle style{listViewScene(), std::nullopt};
  // The same reload serves both callbacks the wrapper takes.
  auto reload = [this] { base::launch(loadData(), QStringLiteral("reloading a list")); };
  return widgets::SuperListViewWrapper::builder(state, rows, reload, reload, style);
}

QWidget* PanelSuperList::childItemBuilder(QWidget*, int index) {
  // The item is copied so the tap keeps it even after the list is reset.
  const PicItem item = *controller->itemList.at(static_cast<std::size_t>(index));
  const QString url = ArtStyleManager::stylePictureUrl(item);
  QWidget* picture = widgets::ImageLoaderX::of().loadImage(url, I18N::img(LangImgKey::style_placeholder));
  // The panel's width less 12 on each side is split over the columns, less a 6-pixel gap: with
  // four columns, (826 - 24) / 4 = 200.5 design units scaled, minus 6 pixels.
  const int width = sdPx((look::sheetPanelWidth - 2 * 12) / crossAxisCount()) - sdPx(6);
  auto* tile = new FramedTile(picture, QSize(width, sdPx(look::gridTileHeight)),
                              url == context_.current().currentChooseImagePath);
  auto* tap = new CommonTap(
      [this, item] {
        if (context_.refusesChoice()) {
          UIX::of().showToast(kBusyToast);
          return;
        }
        context_.chooseServerStyle(item);
        // The grid is refreshed so the frame moves to the new choice, then onChosen closes the
        // sheet.
        refresh();
        if (onChosen_) onChosen_();
      },
      tile);
  tap->setObjectName(QStringLiteral("gridTile%1").arg(index));
  return tap;
}

StyleGridBox::StyleGridBox(StyleContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("styleSheet"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A sheet opened before any tab was tapped shows the tab the controller holds.
  const std::vector<MixType>& types = ArtStyleManager::instance().styleTypes;
  CategoryChoice& tag = context_.current().currentTag;
  // An id already set or an index outside the categories leaves the choice as it is.
  if (!tag.categoryId && tag.tabIndex >= 0 && tag.tabIndex < static_cast<int>(types.size())) {
    tag.categoryId = types[static_cast<std::size_t>(tag.tabIndex)].id;
  }
  build();
}

QSize StyleGridBox::sizeHint() const { return QSize(sdPx(look::sheetPanelWidth), sdPx(look::sheetHeight)); }

void StyleGridBox::build() {
  // The grid keeps its list and its loads across rebuilds.
  if (grid_) grid_->setParent(nullptr);
  // Deleting the layout and every widget child clears the old panel, tab bar, scroller and shadow.
  delete layout();
  for (QObject* child : children()) {
    if (child->isWidgetType()) delete child;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(sdPx(look::sheetLeft), 0, 0, 0);
  panel_ = new SheetPanel();
  panel_->setObjectName(QStringLiteral("styleSheetPanel"));
  panel_->setFixedSize(sdPx(look::sheetPanelWidth), sdPx(look::sheetPanelHeight));
  auto* inside = new QVBoxLayout(panel_);
  inside->setContentsMargins(sdPx(12), sdPx(5), sdPx(12), 0);
  inside->setSpacing(sdPx(3));
  tabBar_ = TagTabBar();
  // The room is the panel's width less its 12-pixel side margins.
  const int room = panel_->width() - sdPx(24);
  if (tabBar_->width() > room) {
    // More categories than the panel is wide: the bar scrolls sideways, from its first tab.
    auto* scroller = new QScrollArea();
    scroller->setObjectName(QStringLiteral("tagTabScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setAttribute(Qt::WA_TranslucentBackground);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedSize(room, tabBar_->height());
    // With both scroll bars off, the bar shows from its first tab.
    scroller->setWidget(tabBar_);
    tabBar_->setAutoFillBackground(false);
    inside->addWidget(scroller, 0, Qt::AlignHCenter);
  } else {
    inside->addWidget(tabBar_, 0, Qt::AlignHCenter);
  }
  if (!grid_) {
    // Made only once per sheet; its onChosen closes the sheet after a pick.
    grid_ = new PanelSuperList(context_, [this] { close(); });
    grid_->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; }"
                       "QScrollBar::handle:vertical { background: #6a6a6a; border-radius: 3px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
  }
  inside->addWidget(grid_, 1);
  // The shadow is a child of the panel over its bottom shadowHeight, lets mouse events through and
  // is raised above the grid.
  if (ArtStyleManager::instance().styleCount >= look::shadowFromCount) {
    shadow_ =
        new widgets::AssetImage(I18N::img(LangImgKey::bottom_shadow), std::nullopt, widgets::ImageFit::fill, panel_);
    shadow_->setObjectName(QStringLiteral("sheetBottomShadow"));
    shadow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shadow_->setGeometry(0, panel_->height() - sdPx(look::shadowHeight), panel_->width(), sdPx(look::shadowHeight));
    shadow_->raise();
  } else {
    shadow_ = nullptr;
  }
  row->addWidget(panel_);
  row->addStretch(1);
  column->addLayout(row);
  column->addSpacing(sdPx(look::sheetBelow));
}

QWidget* StyleGridBox::TagTabBar() {
  const std::vector<MixType>& types = ArtStyleManager::instance().styleTypes;
  // With no categories an empty bar of size zero takes the tab bar's place.
  if (types.empty()) {
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("tagTabBar"));
    bar->setAttribute(Qt::WA_TranslucentBackground);
    bar->setFixedSize(0, 0);
    return bar;
  }
  std::vector<QString> names;
  names.reserve(types.size());
  for (const MixType& type : types) names.push_back(type.name.value_or(QString()));
  // The summed design widths are scaled, then rounded to 64 bits; the strip caps them at
  // QWIDGETSIZE_MAX.
  const qint64 width = qRound64(sd(tagBarWidth(types)));
  auto* bar = new TagTabStrip(std::move(names), context_.current().tabController()->index, width, [this](int i) {
    base::launch(selectTab(i), QStringLiteral("changing the style category"));
  });
  bar->setObjectName(QStringLiteral("tagTabBar"));
  return bar;
}

QRect StyleGridBox::tabRect(int index) const {
  const auto* strip = dynamic_cast<const TagTabStrip*>(tabBar_);
  // An empty rect when the tab bar is the empty placeholder.
  return strip ? strip->tabRect(index) : QRect();
}

QCoro::Task<void> StyleGridBox::selectTab(int index) {
  const std::vector<MixType>& types = ArtStyleManager::instance().styleTypes;
  // An index beyond the categories held now is ignored.
  if (index < 0 || index >= static_cast<int>(types.size())) co_return;
  const QPointer<StyleGridBox> self(this);
  // The tab's position picks the tab; the category's own id is what the service is asked for.
  context_.current().currentTag = CategoryChoice{index, types[static_cast<std::size_t>(index)].id};
  // The shared tab controller keeps the index for the rebuilt bar and for later sheets.
  context_.current().tabController()->index = index;
  // The list is reset and awaited before the rebuild; the sheet may close meanwhile, hence the
  // guard.
  co_await context_.current().listController->resetData();
  if (self) self->build();
}

void StyleGridBox::close() { UIX::of().closeDialogOf(this); }

void StyleGridBox::mousePressEvent(QMouseEvent* event) { event->accept(); }

void StyleGridBox::mouseReleaseEvent(QMouseEvent* event) {
  // A left release outside the panel closes the sheet, so the clear area around the panel acts as
  // its backdrop.
  if (event->button() == Qt::LeftButton && !panel_->geometry().contains(event->position().toPoint())) close();
  QWidget::mouseReleaseEvent(event);
}

void openStyleSheet(MoreStyleBloc& bloc, ai_base::BaseAIBloc* windowBloc) {
  // The context carries the bloc and its state; current() reads through the bloc whenever it is
  // set.
  StyleContext context{&bloc, bloc.state(), windowBloc};
  QPointer<MoreStyleBloc> target(&bloc);
  UIX::of().showDialog(new StyleGridBox(context), false, theme::colors::transparent, [target] {
    // When the dialog closes, the bloc is told only if it still exists.
    if (target) target->closeModal();
  });
}

}  // namespace art_merge
