/*
 * Shows the configured Photoshop installations as tiles in a staggered list. PhotoShopSuperList
 * reads the whole config from the PhotoshopSettingManager singleton, turns its optional
 * installation list into items, and builds one PhotoShopItemView per item, marking the one at
 * `current_index`. Each view wraps a painted TileFace: the current tile gets a gradient frame and
 * a corner badge. A tap on the tile sends ChangeCurrentEvent to the settings bloc, and a tap on
 * the edit icon sends AddOrModifyPSEvent. Both check a guarded bloc pointer first.
 */
#include "app/tool_windows/ps_setting/photo_shop_list_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/l10n/i18n.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_bloc.h"
#include "app/tool_windows/ps_setting/ps_setting_theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/fonts/font_style.h"
#include "foundation/widget_collections/scale_tap.h"

namespace ps_setting {
namespace {

namespace c = theme::ps_setting::colors;
namespace m = theme::ps_setting::metrics;
using photoshop::PhotoshopItem;
using widgets::sdPx;
using widgets::themeColor;

// The painted body of a tile; the edit icon is its child on the right.
class TileFace : public QWidget {
 public:
  TileFace(const PhotoshopItem& item, bool isCurrent)
      : name_(item.name), path_(PhotoShopItemView::breakable(item.path)), isCurrent_(isCurrent) {
    setFixedHeight(sdPx(m::tileHeight));
    setMinimumWidth(sdPx(120));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double radius = sd(m::tileRadius);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    QRectF body = box;
    // The current tile fills the whole outline with the gradient, then paints the body inset by
    // the frame width. The inner radius is reduced by half the frame so the two curves stay close
    // together.
    if (isCurrent_) {
      QLinearGradient frame(box.topLeft(), box.topRight());
      frame.setColorAt(0, themeColor(c::currentFrameStart));
      frame.setColorAt(1, themeColor(c::currentFrameEnd));
      painter.fillPath(outline, frame);
      const double inset = sd(m::tileFrame);
      body = box.adjusted(inset, inset, -inset, -inset);
    }
    QPainterPath inner;
    inner.addRoundedRect(body, radius - (isCurrent_ ? sd(m::tileFrame) / 2 : 0),
                         radius - (isCurrent_ ? sd(m::tileFrame) / 2 : 0));
    painter.fillPath(inner, themeColor(c::tileBody));

    const double left = sd(m::tilePaddingH);
    // The right padding reserves room for the edit icon, with padding on both of its sides.
    const double right = sd(m::tilePaddingH) * 2 + sd(m::editIconSize);
    double badgeWidth = 0;
    if (isCurrent_) {
      const QString badge = I18N::text(l10n::LangKey::default_setting);
      const widgets::TextStyle style = widgets::Font_Regular_400(themeColor(c::text), sd(m::badgeTextSize));
      badgeWidth = widgets::measureText(badge, style).width() + 2 * sd(m::badgePaddingH);
      // The badge sits in the tile's top-right corner, as wide as its text plus horizontal padding
      // on each side.
      const QRectF badgeBox(box.right() - badgeWidth, box.top(), badgeWidth, sd(m::badgeHeight));
      // Rounded only on its top-right and bottom-left corners, following the tile's corner.
      const double r = sd(m::tileRadius);
      QPainterPath shape;
      shape.moveTo(badgeBox.topLeft());
      shape.lineTo(badgeBox.right() - r, badgeBox.top());
      shape.arcTo(QRectF(badgeBox.right() - 2 * r, badgeBox.top(), 2 * r, 2 * r), 90, -90);
      shape.lineTo(badgeBox.bottomRight());
      shape.lineTo(badgeBox.left() + r, badgeBox.bottom());
      shape.arcTo(QRectF(badgeBox.left(), badgeBox.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
      shape.closeSubpath();
      QLinearGradient fill(badgeBox.topLeft(), badgeBox.topRight());
      fill.setColorAt(0, themeColor(c::badgeStart));
      fill.setColorAt(1, themeColor(c::badgeEnd));
      painter.fillPath(shape, fill);
      widgets::paintText(painter, badgeBox, badge, style, Qt::AlignCenter);
    }

    const widgets::TextStyle nameStyle = widgets::Font_Regular_400(themeColor(c::text), sd(m::tileNameSize));
    const widgets::TextStyle pathStyle = widgets::Font_Regular_400(themeColor(c::text), sd(m::tilePathSize));
    const double nameHeight = nameStyle.lineHeight();
    const double pathHeight = pathStyle.lineHeight();
    const double gap = sd(4);
    // Centres the name line, the gap and the path line together vertically in the tile.
    const double top = box.center().y() - (nameHeight + gap + pathHeight) / 2;
    // The name keeps clear of the badge; the path runs below it.
    const double nameRight = std::max(right, badgeWidth + sd(4));
    widgets::paintText(painter, QRectF(left, top, box.width() - left - nameRight, nameHeight), name_, nameStyle,
                       Qt::AlignLeft | Qt::AlignVCenter);
    widgets::paintText(painter, QRectF(left, top + nameHeight + gap, box.width() - left - right, pathHeight), path_,
                       pathStyle, Qt::AlignLeft | Qt::AlignVCenter);
  }

 private:
  QString name_;
  QString path_;
  bool isCurrent_;
};

}  // namespace

PhotoShopSuperList::PhotoShopSuperList(PhotoShopSettingBloc* bloc, QWidget* parent)
    : HeaderAndFooterStaggeredListView(nullptr, parent), bloc_(bloc) {
  setObjectName(QStringLiteral("psList"));
  setStyleSheet(QString::fromLatin1(theme::ps_setting::listScrollBarStyle));
}

void PhotoShopSuperList::viewInit() {
  // Hands the list's controller to the bloc's state. Without a bloc nothing is shared.
  if (bloc_) bloc_->state()->listController = controller;
}

// The index is ignored; every call yields the whole current config.
QCoro::Task<photoshop::PhotoshopSettingConfig> PhotoShopSuperList::getItemData(int) {
  // A copy: QCoro's return_value moves from what it is given.
  photoshop::PhotoshopSettingConfig config = photoshop::PhotoshopSettingManager::instance().config;
  co_return config;
}

std::vector<PhotoshopItem> PhotoShopSuperList::dataSource(const photoshop::PhotoshopSettingConfig& config) {
  // No list at all (no file and no known installations) is an empty list, not a failed load.
  if (!config.photoshops) return {};
  // The vector keeps the config's order, so an item's index is also its position in `photoshops`.
  return std::vector<PhotoshopItem>(config.photoshops->begin(), config.photoshops->end());
}

QWidget* PhotoShopSuperList::childItemBuilder(QWidget*, int index) {
  // The current index is read from the manager each time a tile is built. `at` throws if `index`
  // is past the item list.
  const int current = photoshop::PhotoshopSettingManager::instance().config.current_index;
  return new PhotoShopItemView(controller->itemList.at(static_cast<size_t>(index)), index, bloc_, index == current);
}

PhotoShopItemView::PhotoShopItemView(PhotoshopItem item, int index, PhotoShopSettingBloc* bloc, bool isCurrent,
                                     QWidget* parent)
    : QWidget(parent), item_(std::move(item)), isCurrent_(isCurrent) {
  setObjectName(QStringLiteral("psTile%1").arg(index));
  // The closures hold a guarded pointer, so a tap after the bloc is destroyed or closed sends
  // nothing. Each closure also captures its own copy of the item and the index as they were when
  // the tile was built.
  const QPointer<PhotoShopSettingBloc> target(bloc);
  auto* face = new TileFace(item_, isCurrent_);
  auto* faceRow = new QHBoxLayout(face);
  faceRow->setContentsMargins(0, 0, sdPx(m::tilePaddingH), 0);
  faceRow->addStretch(1);
  editIcon_ = new widget_collections::IconTap(
      [target, index, isCurrent, item = item_] {
        if (target && !target->isClosed()) target->add(AddOrModifyPSEvent(isCurrent, item, index));
      },
      dialogs::keyImage(l10n::LangImgKey::ic_edit, QSizeF(m::editIconSize, m::editIconSize)));
  editIcon_->setObjectName(QStringLiteral("psTileEdit%1").arg(index));
  editIcon_->setCursor(Qt::PointingHandCursor);
  faceRow->addWidget(editIcon_, 0, Qt::AlignVCenter);

  tileTap_ = new widget_collections::CommonTap(
      [target, index, name = item_.name] {
        if (target && !target->isClosed()) target->add(ChangeCurrentEvent(name, index));
      },
      face);
  tileTap_->setObjectName(QStringLiteral("psTileTap%1").arg(index));
  tileTap_->setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  // Half the spacing on every side puts adjacent tiles a full tileSpacing apart.
  const int half = sdPx(m::tileSpacing / 2);
  layout->setContentsMargins(half, half, half, half);
  layout->addWidget(tileTap_);
}

QString PhotoShopItemView::breakable(const QString& path) {
  QString out;
  out.reserve(path.size() * 2);
  for (qsizetype i = 0; i < path.size(); ++i) {
    // Puts a zero-width space before every character except the first. A low surrogate is skipped
    // so a surrogate pair is never split. Example: "C:\a" becomes C, ZWSP, :, ZWSP, \, ZWSP, a, so
    // it can break anywhere.
    if (i > 0 && !path.at(i).isLowSurrogate()) out.append(QChar(0x200B));
    out.append(path.at(i));
  }
  return out;
}

}  // namespace ps_setting
