/*
 * Builds and updates the style-fusion window's widgets. The left pane holds the source picture
 * above the chosen style, the right pane holds the result with download and compare tools, and the
 * style panel sits below. render reads the bloc's ArtMergeState and the ArtStyleManager instance,
 * and rebuilds a region only when its key changes (source path, style address or result key), so
 * hover layers are not recreated under the pointer. Hover regions turn pointer entry and exit into
 * bloc events, and the fields those events flip come back through render as the choose-style
 * layer, the insert veil or the compare picture. CentredStack centres children without a layout,
 * and FilePicture decodes files in the background at the size they are drawn.
 */
#include "app/tool_windows/art_merge/art_merge_view.h"

#include <algorithm>

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/art_merge/art_fusion_utils.h"
#include "app/tool_windows/art_merge/art_merge_theme.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

namespace art_merge {
namespace {

namespace c = theme::art_merge::colors;
namespace m = theme::art_merge::metrics;
using l10n::I18N;
using l10n::LangImgKey;
using l10n::LangKey;
using widget_collections::CommonTap;
using widget_collections::IconTap;
using widgets::sdPx;
using widgets::themeColor;

// This anchor is passed to help_doc::open by the help icon on the result pane.
inline constexpr char kFusionHelpAnchor[] = "style-fusion";

// A framed pane with its name at the top left.
class ArtMergePane : public QWidget {
 public:
  ArtMergePane(LangKey label, QWidget* parent = nullptr) : QWidget(parent), label_(label) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(themeColor(c::paneBorder), 1));
    p.setBrush(themeColor(c::paneFill));
    // The rectangle is inset by half a pixel so the 1-pixel pen falls wholly inside the widget and
    // is not clipped at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), sd(m::paneRadius), sd(m::paneRadius));
  }

 private:
  LangKey label_;
};

// The rounded, white-framed button on the choose-style layer.
class ChooseStylePill : public QWidget {
 public:
  ChooseStylePill() {
    setFixedSize(sdPx(m::chooseWidth), sdPx(m::chooseHeight));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::TextView(
        I18N::text(LangKey::choose_fusion_style),
        widgets::Font_Semibold_600({.color = themeColor(c::frame), .fontSize = sd(m::chooseTextSize)})));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(themeColor(c::frame), 1));
    p.setBrush(Qt::NoBrush);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height rounds both short ends fully into a pill.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

// A pane's name, drawn over its top left corner.
QWidget* paneLabel(LangKey key) {
  auto* text = new widgets::TextView(I18N::text(key), widgets::Font_Regular_400(themeColor(c::label), sd(m::labelSize)),
                                     Qt::AlignLeft | Qt::AlignVCenter);
  // The label is transparent to the mouse, so hover and taps reach the widgets beneath it.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  return text;
}

// Widgets added to the same cell of this grid stack on top of each other, with later ones above
// earlier ones; the view builds its overlays this way.
QGridLayout* overlayLayout(QWidget* host, int margin = 0) {
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(margin, margin, margin, margin);
  grid->setSpacing(0);
  return grid;
}

// Only the first two entries are checked. NaN compares false, so {NaN, 5} fails, and any extra
// entries are ignored.
bool hasTwoNumbers(const std::vector<double>& list) { return list.size() >= 2 && list[0] > 0 && list[1] > 0; }

// Picture pixels (a result's own size, the selection's sizes in its configuration) in logical pixels of
// this window: one to one at screen scale 1, so a result keeps its share of the pane on every screen.
double pictureToLogical(double pixels) { return pixels * plateform_adapter::ScreenAdapter2::instance().screenScale(); }

// `size` shrunk, keeping its proportions, until it fits in `box`; never enlarged.
QSizeF shrunkInto(QSizeF size, QSizeF box) {
  // Empty sizes pass through unchanged, which also avoids dividing by a zero width or height.
  if (size.isEmpty() || box.isEmpty()) return size;
  // As an example, 800x400 into a 400x400 box gives k = min(1, 0.5, 1) = 0.5, so 400x200. A
  // 200x100 size stays as it is, because k is capped at 1.
  const double k = std::min({1.0, box.width() / size.width(), box.height() / size.height()});
  return size * k;
}

}  // namespace

CentredStack::CentredStack(QWidget* parent) : QWidget(parent) {
  // With the Ignored policy, the stack's children never push its size, so it takes whatever size
  // its cell gives it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

// A fill child is given the stack's whole size; any other child gets its bounded size hint in
// place().
void CentredStack::add(QWidget* child, bool fill) { addEntry({child, fill, {}}); }

void CentredStack::addShrinking(QWidget* child, QSizeF size) { addEntry({child, false, size}); }

// The child is placed before it is shown, so it first appears at its final geometry.
void CentredStack::addEntry(Entry entry) {
  QWidget* child = entry.child;
  child->setParent(this);
  entries_.push_back(std::move(entry));
  place();
  child->show();
}

bool CentredStack::event(QEvent* event) {
  // A child whose wanted size changed asks its parent, which has no layout, to lay it out again.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void CentredStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void CentredStack::place() {
  // Entries whose child was deleted elsewhere are dropped before placing.
  std::erase_if(entries_, [](const Entry& entry) { return entry.child.isNull(); });
  for (const Entry& entry : entries_) {
    QWidget* child = entry.child;
    // As a centring layout sizes a child, but never smaller than the child's least size.
    QSize own;
    if (entry.fill) {
      own = size();
    } else if (entry.shrinking) {
      // As an example, a wanted size of 800x600 in a 400x400 stack gives 400x300, and never less
      // than 1x1.
      own = shrunkInto(*entry.shrinking, QSizeF(size())).toSize().expandedTo(QSize(1, 1));
    } else {
      own = child->sizeHint().boundedTo(size()).expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
    }
    // Offsets use integer halves, so a 100-wide child in a 301-wide stack gets x = 100. A child
    // wider than the stack, through its minimum size, gets a negative offset and overhangs on both
    // sides equally.
    child->setGeometry(QRect(QPoint((width() - own.width()) / 2, (height() - own.height()) / 2), own));
  }
}

// WA_Hover makes Qt deliver the enter and leave events below.
HoverRegion::HoverRegion(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

void HoverRegion::setVeil(QRgb fill, bool framed) {
  veil_ = fill;
  framed_ = framed;
  update();
}

void HoverRegion::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // When isPaired() is true, inside_ suppresses a second enter with no leave in between, and the
  // check in leaveEvent does the same for leaves. This keeps the toggle events sent to the bloc in
  // step with the pointer.
  if (isPaired() && inside_) return;
  inside_ = true;
  if (onEnter) onEnter();
}

void HoverRegion::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (isPaired() && !inside_) return;
  inside_ = false;
  if (onLeave) onLeave();
}

void HoverRegion::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // On a paired region marked as outside, a press counts as an entry and sends onEnter.
  if (!isPaired() || inside_) return;
  inside_ = true;
  onEnter();
}

void HoverRegion::paintEvent(QPaintEvent*) {
  // A fully transparent veil without a frame draws nothing, so setVeil(0, false) hides the
  // overlay.
  if (qAlpha(veil_) == 0 && !framed_) return;
  QPainter p(this);
  p.fillRect(rect(), themeColor(veil_));
  if (framed_) {
    p.setPen(QPen(themeColor(c::frame), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

FilePicture::FilePicture(const QString& path, bool keepOwnSize, QWidget* parent)
    : QWidget(parent), path_(path), ownSize_(QImageReader(path).size()), keepOwnSize_(keepOwnSize) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF FilePicture::pictureRect() const {
  // An unreadable file gives an invalid size and so an empty rect: nothing is requested and
  // nothing is drawn.
  if (!ownSize_.isValid() || ownSize_.isEmpty() || width() <= 0 || height() <= 0) return {};
  // The picture's own size is in device pixels; the box is in logical ones.
  const QSizeF own = QSizeF(ownSize_) / devicePixelRatioF();
  double scale = std::min(width() / own.width(), height() / own.height());
  // With keepOwnSize the picture is never enlarged past its own size. On a 2x display at screen
  // scale 1, a 1000-pixel image is 500 logical pixels wide, and in a 2000-wide box its scale of 4
  // is capped to 1, so it stays 500 wide.
  if (keepOwnSize_) scale = std::min(scale, pictureToLogical(1.0));
  const QSizeF size = own * scale;
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void FilePicture::resizeEvent(QResizeEvent*) { requestPicture(); }

void FilePicture::requestPicture() {
  const QSize pixels = (pictureRect().size() * devicePixelRatioF()).toSize();
  // An empty rect or the same device size as the last request starts no new decode.
  if (pixels.isEmpty() || pixels == requestedPixels_) return;
  requestedPixels_ = pixels;
  // The decode runs detached; its result is applied only if it still matches the latest request.
  base::launch(decodeFor(pixels), QStringLiteral("decoding a fusion picture"));
}

QCoro::Task<void> FilePicture::decodeFor(QSize devicePixels) {
  const QPointer<FilePicture> self(this);
  const widgets::PictureRequest request = widgets::PictureRequest::fitting(widgets::ImageFit::contain, devicePixels);
  QCoro::Task<std::optional<QImage>> loading = widgets::ScaledPictureCache::current().loadFile(path_, request);
  const std::optional<QImage> image = co_await std::move(loading);
  // A resize since asked for another size, or the picture went with a redraw.
  if (!self || requestedPixels_ != devicePixels) co_return;
  if (!image) {
    LogX::w(QStringLiteral("picture file %1 cannot be read").arg(path_));
    co_return;
  }
  // The previous image stays on screen until the new decode succeeds.
  image_ = *image;
  update();
}

void FilePicture::paintEvent(QPaintEvent*) {
  // A picture drawn before it was shown (a grab) has its size only now.
  requestPicture();
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(pictureRect(), image_);
}

ArtMergeView::ArtMergeView(std::shared_ptr<multi_window::WindowController> controller, ArtMergeBloc* bloc)
    : ToolWindowViewOf(std::move(controller), bloc,
                       {.title = [] { return I18N::text(LangKey::art_merge); },
                        .pointer = Qt::DragLinkCursor,
                        .tellMainOnFocus = false}) {
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("artMergeBody"));
  body->setAutoFillBackground(true);
  QPalette palette = body->palette();
  palette.setColor(QPalette::Window, themeColor(c::page));
  body->setPalette(palette);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* main = new QHBoxLayout();
  main->setContentsMargins(sdPx(m::pageMargin), sdPx(m::pageMargin), sdPx(m::pageMargin), sdPx(m::pageMargin));
  main->setSpacing(sdPx(m::paneGap));
  // With stretch 5 against 13, the left pane takes 5/18 of the width left after the margins and
  // the gap.
  main->addWidget(buildLeftPane(), 5);
  main->addWidget(buildRightPane(), 13);
  column->addLayout(main, 1);
  // The panel sits below both panes at a fixed height and takes no stretch.
  column->addWidget(buildPanel());
  setBody(body);
}

const ArtMergeState& ArtMergeView::artState() const { return static_cast<const ArtMergeState&>(*state()); }

QWidget* ArtMergeView::buildLeftPane() {
  leftPane_ = new ArtMergePane(LangKey::origin_pic);
  leftPane_->setObjectName(QStringLiteral("artMergeLeftPane"));
  auto* grid = overlayLayout(leftPane_);
  auto* halves = new QWidget();
  auto* col = new QVBoxLayout(halves);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* upper = new QWidget();
  auto* upperGrid = overlayLayout(upper, sdPx(m::labelInset));
  sourceHolder_ = new QWidget();
  sourceHolder_->setObjectName(QStringLiteral("artMergeSource"));
  // The picture takes nine tenths of its half, centred.
  auto* sourceGrid = overlayLayout(sourceHolder_);
  // share = int(0.9 * 20) = 18, so rows and columns weigh 1:18:1 and the middle cell gets 18/20 of
  // each side.
  const int share = int(m::pictureShare * 20);
  for (int i = 0; i < 3; ++i) {
    sourceGrid->setRowStretch(i, i == 1 ? share : 1);
    sourceGrid->setColumnStretch(i, i == 1 ? share : 1);
  }
  upperGrid->addWidget(sourceHolder_, 0, 0);
  upperGrid->addWidget(paneLabel(LangKey::origin_pic), 0, 0, Qt::AlignLeft | Qt::AlignTop);

  auto* lower = new QWidget();
  auto* lowerGrid = overlayLayout(lower, sdPx(m::labelInset));
  styleArea_ = new HoverRegion();
  styleArea_->setObjectName(QStringLiteral("artMergeStyleArea"));
  // Entering the style area only sends the toggle. Leaving is reported by chooseLayer_, which is
  // shown on top once onMouseState is 1, so one enter and one leave keep the toggle in step.
  styleArea_->onEnter = [this] { bloc()->add(ChangeOnMouseStateEvent{}); };
  auto* styleGrid = overlayLayout(styleArea_);
  chooseLayer_ = new HoverRegion();
  chooseLayer_->setObjectName(QStringLiteral("artMergeChooseLayer"));
  chooseLayer_->setFixedSize(sdPx(m::styleSide), sdPx(m::styleSide));
  chooseLayer_->setVeil(c::chooseVeil, false);
  chooseLayer_->onLeave = [this] { bloc()->add(ChangeOnMouseStateEvent{}); };
  auto* chooseText = new ChooseStylePill();
  auto* choose = new CommonTap([] { event_wrapper::sendEvent(MoreStyleDialog{}); }, chooseText);
  choose->setObjectName(QStringLiteral("artMergeChooseStyle"));
  auto* chooseGrid = overlayLayout(chooseLayer_);
  chooseGrid->addWidget(choose, 0, 0, Qt::AlignCenter);
  styleGrid->addWidget(chooseLayer_, 0, 0, Qt::AlignCenter);
  // The layer starts hidden; renderStyle shows it only while onMouseState is 1.
  chooseLayer_->hide();
  lowerGrid->addWidget(styleArea_, 0, 0);
  lowerGrid->addWidget(paneLabel(LangKey::fusion_style), 0, 0, Qt::AlignLeft | Qt::AlignTop);

  col->addWidget(upper, 1);
  col->addWidget(lower, 1);
  grid->addWidget(halves, 0, 0);
  auto* badge =
      new widgets::AssetImage(I18N::img(LangImgKey::icon_add_circle), QSizeF(sd(m::badgeSize), sd(m::badgeSize)));
  badge->setObjectName(QStringLiteral("artMergeBadge"));
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The badge is centred over both halves, on the line where source and style meet, and lets the
  // mouse through.
  grid->addWidget(badge, 0, 0, Qt::AlignCenter);
  return leftPane_;
}

QWidget* ArtMergeView::buildRightPane() {
  auto* pane = new ArtMergePane(LangKey::fusion_result);
  pane->setObjectName(QStringLiteral("artMergeRightPane"));
  auto* grid = overlayLayout(pane);
  // What the pane shows is centred in it and clipped: a record's box or a result larger than the pane
  // must not make the window taller.
  resultHolder_ = new CentredStack();
  resultHolder_->setObjectName(QStringLiteral("artMergeResultPane"));
  grid->addWidget(resultHolder_, 0, 0);

  auto* label = paneLabel(LangKey::fusion_result);
  grid->addWidget(label, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  auto* help =
      new IconTap([] { dialogs::help_doc::open(kFusionHelpAnchor); },
                  new widgets::AssetImage(I18N::img(LangImgKey::ic_tip2), QSizeF(sd(m::iconSize), sd(m::iconSize))));
  help->setObjectName(QStringLiteral("artMergeHelp"));
  grid->addWidget(help, 0, 0, Qt::AlignRight | Qt::AlignTop);

  tools_ = new QWidget();
  auto* row = new QHBoxLayout(tools_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(m::toolGap));
  auto* download = new IconTap(
      [this] {
        // Nothing happens when there is neither a shown record nor a result.
        if (auto item = downloadTarget()) bloc()->add(DownloadFusionPicEvent(*item));
      },
      new widgets::AssetImage(I18N::img(LangImgKey::icon_download), QSizeF(sd(m::iconSize), sd(m::iconSize))));
  download->setObjectName(QStringLiteral("artMergeDownload"));
  row->addWidget(download);
  auto* compare = new HoverRegion();
  compare->setObjectName(QStringLiteral("artMergeCompare"));
  compare->setFixedSize(sdPx(m::iconSize), sdPx(m::iconSize));
  // Enter and leave both flip compareState, so it is 1 only while the pointer is over the icon.
  compare->onEnter = [this] { bloc()->add(ChangeCompareStateEvent{}); };
  compare->onLeave = [this] { bloc()->add(ChangeCompareStateEvent{}); };
  auto* compareGrid = overlayLayout(compare);
  const QSizeF icon(sd(m::iconSize), sd(m::iconSize));
  compareLight_ = new widgets::AssetImage(I18N::img(LangImgKey::icon_compare_light), icon);
  compareGrey_ = new widgets::AssetImage(I18N::img(LangImgKey::icon_compare_grey), icon);
  compareLight_->setAttribute(Qt::WA_TransparentForMouseEvents);
  compareGrey_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Both icons share one cell, and render shows just one of them according to compareState.
  compareGrid->addWidget(compareLight_, 0, 0);
  compareGrid->addWidget(compareGrey_, 0, 0);
  row->addWidget(compare);
  grid->addWidget(tools_, 0, 0, Qt::AlignRight | Qt::AlignBottom);
  // The pane's name and icons keep one distance from its frame.
  grid->setContentsMargins(sdPx(m::labelInset), sdPx(m::labelInset), sdPx(m::labelInset), sdPx(m::labelInset));
  return pane;
}

QWidget* ArtMergeView::buildPanel() {
  // The panel gets the bloc's route settings, or default ones when there are none.
  QWidget* panel = new MoreStylePanel(bloc(), bloc()->state()->settings.value_or(router_wrapper::RouteSettings{}));
  panel->setObjectName(QStringLiteral("artMergeStylePanel"));
  panel->setFixedHeight(sdPx(m::panelHeight));
  return panel;
}

bool ArtMergeView::isRecordShown() const {
  const ArtStyleManager& manager = ArtStyleManager::instance();
  // A record is shown only on tab 1 with a current history item and a pid. preparedGenerate clears
  // the item and the pid, so a new generation takes the pane back.
  return manager.currentTab == 1 && manager.currentHistoryItem && !manager.currentPid.isEmpty();
}

bool ArtMergeView::areResultToolsShown() const {
  const ArtStyleManager& manager = ArtStyleManager::instance();
  // The tools show for a finished generation, or whenever a history item and pid are set, on any
  // tab.
  return bloc()->panel().genState == EnumAIState::PushImage ||
         (manager.currentHistoryItem && !manager.currentPid.isEmpty());
}

std::optional<ImageListItem> ArtMergeView::downloadTarget() const {
  // A shown record takes precedence over the live result; with neither, the result is empty and no
  // save is sent.
  if (isRecordShown()) return ArtStyleManager::instance().currentHistoryItem;
  return artState().result;
}

double ArtMergeView::recordBoxSide(const PSConfig& config) {
  // A return of 0 means no fixed side, and resultPicture then lets the result fill the pane.
  if (!hasTwoNumbers(config.pos_ui_size)) return 0;
  // The selection's shown size is in picture pixels, so it is compared with the box as this screen
  // shows it; the box itself then takes the window's scale once more.
  const double w = pictureToLogical(config.pos_ui_size[0]);
  const double h = pictureToLogical(config.pos_ui_size[1]);
  const double k = std::min(sd(m::resultSide) / w, sd(m::resultSide) / h);
  return sd(m::resultSide) * k;
}

void ArtMergeView::render() {
  renderSource();
  renderStyle();
  renderResult();
  // The tools row follows the same rule as downloadTarget's sources: it shows when a result or
  // record exists.
  tools_->setVisible(areResultToolsShown());
  const bool comparing = artState().compareState != 0;
  compareLight_->setVisible(comparing);
  compareGrey_->setVisible(!comparing);
}

void ArtMergeView::renderSource() {
  const QString key = artState().oriImg;
  // The source is rebuilt only when its path changes, or on the first render while the holder is
  // still empty.
  if (key == sourceKey_ && !sourceHolder_->layout()->isEmpty()) return;
  sourceKey_ = key;
  // The old picture is removed so the holder keeps a single child in cell 1,1.
  while (QLayoutItem* item = sourceHolder_->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QWidget* picture =
      key.isEmpty() ? static_cast<QWidget*>(new widgets::AssetImage(I18N::img(LangImgKey::bg_poster), std::nullopt))
                    : new FilePicture(key, false);
  picture->setObjectName(QStringLiteral("artMergeSourcePicture"));
  picture->setMinimumSize(1, 1);
  // The Ignored policy lets the 1:18:1 stretches alone decide the picture's size.
  picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  static_cast<QGridLayout*>(sourceHolder_->layout())->addWidget(picture, 1, 1);
}

void ArtMergeView::renderStyle() {
  const ArtMergeState& s = artState();
  const PicItem& style = *s.moreStyleItem;
  const QString img = style.img.value_or(QString());
  // This follows the same address rule as initGenerateConfig: an empty or refused style shows a
  // blank widget.
  const QString address = img.isEmpty() ? QString() : ArtFusionUtils::FormateImgUrl(style);
  if (address != styleKey_ || !stylePicture_) {
    styleKey_ = address;
    delete stylePicture_;
    QWidget* picture = nullptr;
    const double side = sd(m::styleSide);
    if (address.isEmpty()) {
      picture = new QWidget();
    } else if (!address.startsWith(QLatin1String("http"))) {
      picture = new FilePicture(address, false);
    } else {
      picture =
          widgets::ImageLoaderX::of().loadImageWithoutPlaceholder(address, widgets::ImageFit::contain, side, side);
    }
    picture->setObjectName(QStringLiteral("artMergeStylePicture"));
    picture->setFixedSize(sdPx(m::styleSide), sdPx(m::styleSide));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    stylePicture_ = picture;
    auto* grid = static_cast<QGridLayout*>(styleArea_->layout());
    grid->addWidget(picture, 0, 0, Qt::AlignCenter);
    // The new picture is added after the layer in the same cell, so the layer is raised back on
    // top of it.
    chooseLayer_->raise();
  }
  chooseLayer_->setVisible(s.onMouseState == 1);
}

QWidget* ArtMergeView::placeholder() {
  auto* box = new QWidget();
  box->setFixedSize(sdPx(m::resultSide), sdPx(m::resultSide));
  auto* col = new QVBoxLayout(box);
  col->setSpacing(sdPx(12));
  col->addStretch(1);
  col->addWidget(new widgets::AssetImage(I18N::img(LangImgKey::art_fusion),
                                         QSizeF(sd(m::placeholderImage), sd(m::placeholderImage))),
                 0, Qt::AlignHCenter);
  col->addWidget(new widgets::TextView(
      I18N::text(LangKey::click_to_generate),
      widgets::Font_Semibold_600({.color = themeColor(c::label), .fontSize = sd(m::placeholderTitleSize)})));
  col->addWidget(new widgets::TextView(I18N::text(LangKey::start_your_fusion),
                                       widgets::Font_Regular_400(themeColor(c::hint), sd(m::placeholderTextSize))));
  col->addStretch(1);
  box->setObjectName(QStringLiteral("artMergePlaceholder"));
  return box;
}

QWidget* ArtMergeView::resultPicture(const QString& path, QSizeF layerSize, const Params& params, bool ownSize,
                                     double side) {
  auto* box = new CentredStack();
  box->setObjectName(QStringLiteral("artMergeResult"));
  auto* picture = new FilePicture(path, ownSize);
  picture->setObjectName(QStringLiteral("artMergeResultPicture"));
  if (side > 0) {
    // A record box has a fixed square side, computed by recordBoxSide.
    picture->setFixedSize(int(side), int(side));
    box->add(picture);
  } else {
    // The result fills the pane and is drawn at its own size, shrunk only where the pane is smaller.
    box->add(picture, true);
  }

  auto* layer = new HoverRegion();
  layer->setObjectName(QStringLiteral("artMergeResultLayer"));
  layer->onEnter = [this] { bloc()->add(ChangeResultLayerOnMouseStateEvent{}); };
  layer->onLeave = [this] { bloc()->add(ChangeResultLayerOnMouseStateEvent{}); };
  auto* inner = new QWidget();
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::ic_insert), QSizeF(sd(m::insertIconSize), sd(m::insertIconSize))),
      0, Qt::AlignHCenter);
  col->addWidget(new widgets::TextView(
      I18N::text(LangKey::insert_ps),
      widgets::Font_Semibold_600({.color = themeColor(c::frame), .fontSize = sd(m::insertTextSize)})));
  auto* insert = new CommonTap(
      [this, params] { base::launch(bloc()->onDoInsertPsEvents(params), QStringLiteral("insert fusion result")); },
      inner);
  insert->setObjectName(QStringLiteral("artMergeInsert"));
  auto* layerGrid = overlayLayout(layer);
  layerGrid->addWidget(insert, 0, 0, Qt::AlignCenter);
  // These pointers are kept so renderResult can change the veil and the insert tap without
  // rebuilding them.
  resultLayer_ = layer;
  insertTap_ = insert;
  if (side > 0) {
    // A record's layer matches its fixed box side and is never smaller than 1x1.
    layer->setFixedSize(std::max(1, int(layerSize.width())), std::max(1, int(layerSize.height())));
    box->add(layer);
  } else {
    // The layer frames the result, so it is shrunk with it where the pane is smaller.
    box->addShrinking(
        layer,
        QSizeF(pictureToLogical(layerSize.width()), pictureToLogical(layerSize.height())).expandedTo(QSizeF(1, 1)));
  }
  return box;
}

void ArtMergeView::renderResult() {
  const ArtMergeState& s = artState();
  const EnumAIState genState = bloc()->panel().genState;
  QString key;
  std::function<QWidget*()> build;
  if (isRecordShown()) {
    // The record is copied out of the manager so the build closure holds its own copy.
    const ImageListItem record = *ArtStyleManager::instance().currentHistoryItem;
    const double side = recordBoxSide(record.psConfig);
    // While comparing, a record shows its origin file instead of its AI file.
    const QString path = record.params.output_folder +
                         (s.compareState == 1 ? record.params.origin_file_name : record.params.ai_file_name);
    // The side is part of the key, so a change that alters the box size rebuilds it.
    key = QStringLiteral("record|%1|%2").arg(path).arg(side);
    build = [this, path, side, record] { return resultPicture(path, QSizeF(side, side), record.params, false, side); };
  } else if (genState == EnumAIState::Normal) {
    key = QStringLiteral("normal");
    build = [this] { return placeholder(); };
  } else if (genState == EnumAIState::PushImage && s.result) {
    // While comparing, the live result shows the source picture oriImg.
    const QString path = s.compareState != 0 ? s.oriImg : s.params.output_folder + s.params.ai_file_name;
    const std::vector<double> sizeAi = s.psConfig ? s.psConfig->size_ai : std::vector<double>{};
    // A missing or non-positive size_ai gives an empty layer size, which becomes 1x1 in
    // resultPicture.
    const QSizeF layer = hasTwoNumbers(sizeAi) ? QSizeF(sizeAi[0], sizeAi[1]) : QSizeF();
    // The key is the path alone: compare switches the path and so rebuilds the box, while hover
    // changes keep it.
    key = QStringLiteral("result|%1").arg(path);
    const Params params = s.params;
    build = [this, path, layer, params] { return resultPicture(path, layer, params, true, 0); };
  } else if (genState == EnumAIState::Generating || genState == EnumAIState::Uploading ||
             genState == EnumAIState::Sorting) {
    // The loading card follows the progress steps in place; its cancel link must keep a press.
    key = QStringLiteral("loading");
    const QString style = ArtFusionUtils::FormateImgUrl(*s.moreStyleItem);
    const QSizeF side(m::resultSide, m::resultSide);
    // When the loading card is already shown, it is updated in place. If updateAILoadingUI reports
    // that it could not update, clearing resultKey_ forces a rebuild below.
    if (key == resultKey_ && !ai_base::updateAILoadingUI(resultContent_, bloc(), side, style, side, *state()))
      resultKey_.clear();
    build = [this, style, side] { return ai_base::AILoadingUI(bloc(), side, style, side, *state()); };
  } else {
    key = QStringLiteral("empty");
    // Any other state, such as a finished generation with no result, shows a blank widget.
    build = [] { return new QWidget(); };
  }
  // Content is rebuilt only when the key changes or there is no content yet, so repeated renders
  // in one state keep their widgets.
  if (key != resultKey_ || !resultContent_) {
    resultKey_ = key;
    delete resultContent_;
    QWidget* content = build();
    resultContent_ = content;
    // A result or record box takes the whole pane and centres its picture itself.
    resultHolder_->add(content, key.startsWith(QLatin1String("result")) || key.startsWith(QLatin1String("record")));
  }
  // The hover layer stays while the pointer moves over it: rebuilding it under the pointer would
  // report a new entry.
  if (resultLayer_ && insertTap_) {
    // Insert is offered only while the pointer is over the result and no comparison is on.
    // Otherwise the veil is transparent and unframed, and the tap is hidden.
    const bool offerInsert = s.resultLayerOnMouseState == 1 && s.compareState == 0;
    resultLayer_->setVeil(offerInsert ? c::insertVeil : 0, offerInsert);
    insertTap_->setVisible(offerInsert);
  }
}

}  // namespace art_merge
