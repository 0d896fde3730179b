/*
 * Builds a result tile. ImageGenItemPage owns the tile's ImageGenItemBloc and holds its record and
 * the screen's state. ImageGenItemView draws the rounded tile with the picture and, on hover, a
 * dim overlay with insert, save and delete icons. The view rebuilds on each state change of the
 * bloc and copies the page's current record into the bloc's state. Hover is written to the page's
 * copy and to the panel manager's list, then a refresh runs the rebuild. Records are looked up by
 * pid in that shared list first, so its entries win over the page's copy.
 */
#include "app/ui/index/image_gen_item_page.h"

#include <QEnterEvent>
#include <QPainter>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/ui/index/custom_image_view.h"
#include "app/ui/index/index_bloc.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "foundation/widget_collections/scale_tap.h"

namespace {

namespace tm = theme::index::metrics;
namespace tc = theme::index::colors;

using l10n::LangImgKey;
using l10n::LangKey;
using widgets::sdPx;

// The dim layer of a hovered tile, rounded like the tile.
class TileOverlay : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Fills the overlay colour inside the tile's rounded corners; the view places the icons on top
  // of it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(widgets::themeColor(tc::tileOverlay));
    painter.drawRoundedRect(rect(), sd(tm::tileRadius), sd(tm::tileRadius));
  }
};

// Wraps an asset image of designSize design units in a tap target of the same size, which answers
// taps with onTap; `name` becomes the object name.
QWidget* tileIcon(LangImgKey key, double designSize, std::function<void()> onTap, const QString& name,
                  QWidget* parent) {
  auto* image = new widgets::AssetImage(I18N::img(key), QSizeF(sd(designSize), sd(designSize)));
  auto* tap = new widget_collections::IconTap(std::move(onTap), image, parent);
  tap->setObjectName(name);
  tap->setFixedSize(sdPx(designSize), sdPx(designSize));
  return tap;
}

}  // namespace

ImageGenItemPage::ImageGenItemPage(std::shared_ptr<IndexState> indexState, IndexBloc* indexBloc, ImageListItem item,
                                   QWidget* parent, SaveTargetPicker picker)
    : QWidget(parent), indexState_(std::move(indexState)), indexBloc_(indexBloc), item_(std::move(item)) {
  setObjectName(QStringLiteral("resultTile_") + item_.pid);
  // Without an index bloc, or with no route settings in its state, the tile's bloc gets default
  // settings.
  const router_wrapper::RouteSettings settings =
      indexBloc && indexBloc->state()->settings ? *indexBloc->state()->settings : router_wrapper::RouteSettings{};
  bloc_ = std::make_unique<ImageGenItemBloc>(settings, std::move(picker));
  // Init is queued before the view exists; the view builds once itself and then again on each
  // state change.
  bloc_->add(ImageGenItemInitEvent{});
  view_ = new ImageGenItemView(this, *bloc_, this);
}

ImageGenItemPage::~ImageGenItemPage() {
  // The view goes first: it listens to the bloc.
  delete view_;
  bloc_->close();
}

// Replaces the record and the index state, then asks the bloc for a refresh; the rebuild reads the
// new values from the page.
void ImageGenItemPage::setValues(std::shared_ptr<IndexState> indexState, const ImageListItem& item) {
  indexState_ = std::move(indexState);
  item_ = item;
  view_->refresh();
}

ImageListItem ImageGenItemPage::item() const {
  // The shared list wins so that changes made there are seen; the page's copy serves once the
  // record has left the list.
  for (const ImageListItem& listed : AIPanelManager::instance().imgList) {
    if (listed.pid == item_.pid) return listed;
  }
  return item_;
}

void ImageGenItemPage::setHovered(bool hovered) {
  item_.isHover = hovered;
  // Every listed record with this pid gets the flag, which keeps the list and the page's copy in
  // step.
  for (ImageListItem& listed : AIPanelManager::instance().imgList) {
    if (listed.pid == item_.pid) listed.isHover = hovered;
  }
}

void ImageGenItemPage::resizeEvent(QResizeEvent*) { view_->setGeometry(rect()); }

ImageGenItemView::ImageGenItemView(ImageGenItemPage* page, ImageGenItemBloc& bloc, QWidget* parent)
    : QWidget(parent), page_(page), bloc_(bloc) {
  const ImageListItem item = page_->item();
  // The picture is cut to the record's selection and frame from the start; build repeats this on
  // each state change.
  image_ = new CustomImageView(item.aiImg(), CustomImageView::sourceRectOf(item.psConfig),
                               CustomImageView::frameOf(item.psConfig), this);
  image_->setObjectName(QStringLiteral("tileImage"));
  image_->setCornerRadius(sd(tm::tileRadius));

  overlay_ = new TileOverlay(this);
  overlay_->setObjectName(QStringLiteral("tileOverlay"));
  insertButton_ = tileIcon(
      LangImgKey::ic_insert, tm::tileInsertIcon, [this] { bloc_.add(InsertPSEvent{}); }, QStringLiteral("tileInsert"),
      overlay_);
  widgets::SemiboldArgs look;
  look.color = widgets::themeColor(tc::text);
  look.fontSize = sd(tm::tileInsertText);
  look.letterSpacing = tm::tileInsertLetterSpacing;
  insertText_ = new widgets::TextView(I18N::text(LangKey::insert_ps), widgets::Font_Semibold_600(look), Qt::AlignCenter,
                                      overlay_);
  // Clicks on the label fall through to the overlay instead of stopping at the text.
  insertText_->setAttribute(Qt::WA_TransparentForMouseEvents);
  saveButton_ = tileIcon(
      LangImgKey::ic_download, tm::tileSmallIcon, [this] { bloc_.add(DownloadPicEvent{}); }, QStringLiteral("tileSave"),
      overlay_);
  deleteButton_ = tileIcon(
      LangImgKey::ic_delete, tm::tileSmallIcon, [this] { confirmDelete(); }, QStringLiteral("tileDelete"), overlay_);

  // Every state change re-runs build, which re-reads the record and points the picture at it
  // again.
  connect(&bloc_, &bramble::BlocBase::stateChanged, this, &ImageGenItemView::build);
  build();
}

void ImageGenItemView::refresh() { bloc_.refresh(); }

void ImageGenItemView::confirmDelete() {
  // The dialog's callback may run after the tile is gone; the guard then makes the confirmation do
  // nothing.
  const QPointer<ImageGenItemView> self(this);
  dialogs::TipDialogWidgets::showDeletePicDialog([self] {
    // The record is read when the user confirms, not when the dialog opened.
    if (self) self->bloc_.add(DeleteEvent(self->page_->item()));
  });
}

void ImageGenItemView::build() {
  ImageGenItemState& state = *bloc_.state();
  state.indexState = page_->indexState();
  state.item = page_->item();
  image_->setSource(state.item.aiImg(), CustomImageView::sourceRectOf(state.item.psConfig),
                    CustomImageView::frameOf(state.item.psConfig));
  insertText_->setText(I18N::text(LangKey::insert_ps));
  // The overlay and its icons show only while the record reports itself hovered.
  overlay_->setVisible(state.item.hovered());
}

void ImageGenItemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(widgets::themeColor(tc::field));
  // The field colour shows behind the picture before it decodes and where the scaled picture
  // leaves the tile uncovered.
  painter.drawRoundedRect(rect(), sd(tm::tileRadius), sd(tm::tileRadius));
}

void ImageGenItemView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void ImageGenItemView::layoutChildren() {
  const QRect area = rect();
  image_->setGeometry(area);
  overlay_->setGeometry(area);
  const int inset = sdPx(tm::tileIconInset);
  const int small = sdPx(tm::tileSmallIcon);
  // Delete sits in the top-right corner and save in the bottom-right corner, each inset from the
  // edges.
  deleteButton_->move(area.width() - inset - small, inset);
  saveButton_->move(area.width() - inset - small, area.height() - inset - small);
  const int icon = sdPx(tm::tileInsertIcon);
  const QSize textSize = insertText_->sizeHint();
  // The insert icon and its label form a column centred in the tile. For example, a 40-pixel icon,
  // an 8-pixel gap and a 20-pixel label make a 68-pixel column, so in a 200-pixel tile its top is
  // at 66.
  const int columnHeight = icon + sdPx(tm::tileInsertGap) + textSize.height();
  const int top = (area.height() - columnHeight) / 2;
  insertButton_->move((area.width() - icon) / 2, top);
  insertText_->setGeometry((area.width() - textSize.width()) / 2, top + icon + sdPx(tm::tileInsertGap),
                           textSize.width(), textSize.height());
}

void ImageGenItemView::enterEvent(QEnterEvent*) {
  // Hover is stored in the record before the refresh, since build reads it from there to show the
  // overlay.
  page_->setHovered(true);
  refresh();
}

void ImageGenItemView::leaveEvent(QEvent*) {
  page_->setHovered(false);
  refresh();
}
