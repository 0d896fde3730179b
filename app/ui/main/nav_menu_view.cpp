/*
 * Builds the main frame's narrow navigation column: a fixed-width widget painted in the menu
 * colour, with tappable icon entries stacked from the top and the app version held at the bottom
 * by a stretch. Each entry pairs a tap control with a NavEntryBox, and the tap passes its fixed
 * index to the onTap callback. A tap does not change the selection by itself; the caller must call
 * setSelected. setSelected walks the entries so that only the box at the chosen index paints its
 * rounded fill. The constructor calls it last, after entries_ is filled, so the initial selection
 * takes effect.
 */
#include "app/ui/main/nav_menu_view.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "foundation/widget_collections/scale_tap.h"

namespace {
namespace fm = theme::frame::metrics;
namespace fc = theme::frame::colors;
using widgets::sdPx;

// The icon's box; its fill marks the selected entry.
class NavEntryBox : public QWidget {
 public:
  explicit NavEntryBox(LangImgKey icon) {
    // The box has a fixed square size and a margin-free layout that centres the icon, so the
    // selected fill surrounds the icon evenly.
    setFixedSize(sdPx(fm::navBox), sdPx(fm::navBox));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::AssetImage(I18N::img(icon), QSizeF(sd(fm::navIcon), sd(fm::navIcon))), 0,
                      Qt::AlignCenter);
  }
  void setSelected(bool on) {
    // The menu calls this for every entry on each selection change, so an unchanged value returns
    // early and skips a repaint.
    if (selected_ == on) return;
    selected_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An unselected box paints nothing, so the menu's own fill shows through it.
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(widgets::themeColor(fc::navSelected));
    painter.drawRoundedRect(QRectF(rect()), sd(fm::navBoxRadius), sd(fm::navBoxRadius));
  }

 private:
  bool selected_ = false;
};
}  // namespace

NavMenuView::NavMenuView(int selected, std::function<void(int index)> onTap, QWidget* parent)
    : QWidget(parent), selected_(selected) {
  setObjectName(QStringLiteral("navMenu"));
  setFixedWidth(sdPx(fm::navWidth));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, sdPx(fm::navTop), 0, sdPx(fm::navVersionBottom));
  column->setSpacing(sdPx(fm::navGap));
  const LangImgKey icons[] = {LangImgKey::ic_edit, LangImgKey::ic_settings};
  // The loop count must match the length of icons. The index captured here is the value later
  // passed to onTap and compared in setSelected.
  for (int index = 0; index < 2; ++index) {
    auto* box = new NavEntryBox(icons[index]);
    // The lambda captures index by value, so each tap reports its own entry. The box is given to
    // the tap as its content.
    auto* tap = new widget_collections::IconTap([onTap, index] { onTap(index); }, box);
    tap->setObjectName(QStringLiteral("navMenuItem%1").arg(index));
    // The tap takes the box's fixed size, so its area matches the painted square.
    tap->setFixedSize(box->size());
    column->addWidget(tap, 0, Qt::AlignHCenter);
    entries_.push_back({tap, box});
  }
  // The stretch takes all the spare height and pushes the version block down to the bottom margin.
  column->addStretch(1);
  const widgets::TextStyle versionStyle =
      widgets::Font_Regular_400(widgets::themeColor(fc::navVersion), sd(fm::navVersionSize));
  auto* beta = new widgets::TextView(QStringLiteral(" Beta"), versionStyle);
  auto* version = new widgets::TextView(QStringLiteral("V") + BuildConfig::get().appVersionName, versionStyle);
  version->setObjectName(QStringLiteral("navMenuVersion"));
  auto* versionBox = new QVBoxLayout();
  versionBox->setSpacing(0);
  versionBox->addWidget(beta, 0, Qt::AlignHCenter);
  versionBox->addWidget(version, 0, Qt::AlignHCenter);
  column->addLayout(versionBox);
  // Runs after the entries exist. An index outside the entry range leaves every box unselected.
  setSelected(selected);
}

void NavMenuView::setSelected(int index) {
  selected_ = index;
  // For example, index 1 marks entry 1 and clears entry 0, and -1 clears both. The cast relies on
  // every stored box having been created as a NavEntryBox above.
  for (int i = 0; i < int(entries_.size()); ++i) static_cast<NavEntryBox*>(entries_[i].box)->setSelected(i == index);
}

QWidget* NavMenuView::entry(int index) const {
  return index >= 0 && index < int(entries_.size()) ? entries_[index].tap : nullptr;
}

void NavMenuView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), widgets::themeColor(fc::navMenu));
}
