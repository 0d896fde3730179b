/*
 * Builds the settings page body and hands it to the tool-window frame, whose title is the
 * localised connection-list text. A dark background holds the two-column installation list and,
 * under it, a gradient pill add button. The add button sends AddOrModifyPSEvent with no item,
 * which makes the bloc open the form for a new installation. render re-reads the button text and
 * refreshes the list once the list has started, so a language change reaches both.
 */
#include "app/tool_windows/ps_setting/photo_shop_setting_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/tool_windows/ps_setting/photo_shop_list_view.h"
#include "app/tool_windows/ps_setting/ps_setting_theme.h"
#include "app/widgets/buttons/box_decoration.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/widget_collections/scale_tap.h"

namespace ps_setting {
namespace {

namespace c = theme::ps_setting::colors;
namespace m = theme::ps_setting::metrics;
using widgets::sdPx;
using widgets::themeColor;

// The add button's face: the primary gradient as a pill as wide as its row allows.
class PillFace : public QWidget {
 public:
  PillFace() {
    // Fixed height and expanding width: the pill fills its row except for the row's margins.
    setFixedHeight(sdPx(m::addButtonHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    widgets::BoxDecoration fill;
    fill.fill = widgets::BoxDecoration::Fill::gradientLeftToRight;
    fill.colors = {themeColor(theme::colors::primaryGradientStart), themeColor(theme::colors::primaryGradientEnd)};
    // A radius of half the height turns the rounded rectangle into a pill with round ends.
    fill.radius = height() / 2.0;
    fill.paint(painter, QRectF(rect()));
  }
};

// The page below the title bar, on the dark tool-window background.
class PageBody : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(c::background));
  }
};

}  // namespace

PhotoShopSettingView::PhotoShopSettingView(std::shared_ptr<multi_window::WindowController> windowController,
                                           PhotoShopSettingBloc* bloc)
    : ToolWindowViewOf(std::move(windowController), bloc,
                       {.title = [] { return I18N::text(l10n::LangKey::photoshop_connection_list); }}) {
  setObjectName(QStringLiteral("psSettingView"));
  auto* content = new PageBody;
  auto* contentColumn = new QVBoxLayout(content);
  const int margin = sdPx(m::listMargin);
  // The tiles carry half the spacing around them, so the list's own margin is the rest.
  const int outer = margin - sdPx(m::tileSpacing / 2);
  // The bottom margin is 0 because the button row below supplies the bottom space. For example, a
  // list margin of 20 and a tile spacing of 16 give an outer margin of 20 − 8 = 12, and each
  // tile's own 8 brings the visible gap back to 20.
  contentColumn->setContentsMargins(outer, outer, outer, 0);
  contentColumn->setSpacing(0);
  list_ = new PhotoShopSuperList(bloc);
  // Stretch 1 gives the list all the height the button row leaves.
  contentColumn->addWidget(list_, 1);

  auto* face = new PillFace;
  auto* faceRow = new QHBoxLayout(face);
  faceRow->setContentsMargins(0, 0, 0, 0);
  addText_ = new widgets::TextView(
      I18N::text(l10n::LangKey::connect_new_photoshop),
      widgets::Font_Semibold_600({.color = themeColor(c::text), .fontSize = sd(m::addButtonTextSize)}));
  // Clicks pass through the label to the tap underneath.
  addText_->setAttribute(Qt::WA_TransparentForMouseEvents);
  faceRow->addWidget(addText_, 0, Qt::AlignCenter);
  // The button can outlive the bloc, so the tap checks the pointer and isClosed before adding.
  const QPointer<PhotoShopSettingBloc> target(bloc);
  addButton_ = new widget_collections::ImageTap(
      [target] {
        if (target && !target->isClosed()) target->add(AddOrModifyPSEvent(false, std::nullopt));
      },
      face);
  addButton_->setObjectName(QStringLiteral("addButton"));
  addButton_->setCursor(Qt::PointingHandCursor);
  auto* buttonRow = new QHBoxLayout;
  // The side margins subtract outer because the row already sits inside the column's outer margin.
  // With an inset of 40 and an outer margin of 12, the row gets 28, and the button stands 40 from
  // the page edge.
  buttonRow->setContentsMargins(sdPx(m::addButtonSideInset) - outer, sdPx(m::listMargin),
                                sdPx(m::addButtonSideInset) - outer, sdPx(m::addButtonBottom));
  buttonRow->addWidget(addButton_);
  contentColumn->addLayout(buttonRow);
  setBody(content);
  // A stable name for drivers, unless the frame has given it one.
  if (titleBar() && titleBar()->closeIcon && titleBar()->closeIcon->objectName().isEmpty()) {
    titleBar()->closeIcon->setObjectName(QStringLiteral("closeIcon"));
  }
}

void PhotoShopSettingView::render() {
  // Language changes reach every text of the page.
  addText_->setText(I18N::text(l10n::LangKey::connect_new_photoshop));
  // A list that has not started yet is left alone.
  if (list_->hasStarted()) list_->refresh();
}

}  // namespace ps_setting
