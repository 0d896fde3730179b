/*
 * Builds the Photoshop settings window. The page makes the bloc, sends it the init event and then
 * makes the view. The view stacks a title bar over a content column inside a loading wrapper; the
 * column holds the installation list and an add button. The view redraws on each stateChanged from
 * the bloc, refreshing its texts, the wrapper's view state and the list once that has started. A
 * tap on the add button sends an add event to the bloc while the bloc exists and is open, and the
 * page closes the bloc when it is destroyed.
 */
#include "app/multi_window/ps_setting/photo_shop_setting_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/ps_setting/photo_shop_list_view.h"
#include "app/multi_window/ps_setting/photo_shop_setting_bloc.h"
#include "app/multi_window/ps_setting/ps_setting_theme.h"
#include "app/widgets/buttons/box_decoration.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/event_wrapper/event_wrapper.h"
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
    setFixedHeight(sdPx(m::addButtonHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  // Redrawn on every paint with half the height as radius, so the ends are full half circles: a
  // face 50 pixels high gets radius 25.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    widgets::BoxDecoration fill;
    fill.fill = widgets::BoxDecoration::Fill::gradientLeftToRight;
    fill.colors = {themeColor(theme::colors::primaryGradientStart), themeColor(theme::colors::primaryGradientEnd)};
    fill.radius = height() / 2.0;
    fill.paint(painter, QRectF(rect()));
  }
};

}  // namespace

PhotoShopSettingView::PhotoShopSettingView(PhotoShopSettingBloc* bloc,
                                           std::shared_ptr<multi_window::WindowController> windowController,
                                           QWidget* parent)
    : QWidget(parent), bloc_(bloc), windowController_(std::move(windowController)) {
  setObjectName(QStringLiteral("psSettingView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  titleBar_ =
      widgets::ToolBar::subWindowToolbar(this, windowController_, I18N::text(l10n::LangKey::photoshop_connection_list));
  if (titleBar_->closeIcon) titleBar_->closeIcon->setObjectName(QStringLiteral("closeIcon"));
  column->addWidget(titleBar_);

  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  const int margin = sdPx(m::listMargin);
  // The tiles carry half the spacing around them, so the list's own margin is the rest.
  const int outer = margin - sdPx(m::tileSpacing / 2);
  // At design scale the outer margin is 10 − 10/2 = 5 units, plus the 5 each tile carries, giving
  // the full 10 around the list.
  contentColumn->setContentsMargins(outer, outer, outer, 0);
  contentColumn->setSpacing(0);
  list_ = new PhotoShopSuperList(bloc);
  contentColumn->addWidget(list_, 1);

  auto* face = new PillFace;
  auto* faceRow = new QHBoxLayout(face);
  faceRow->setContentsMargins(0, 0, 0, 0);
  addText_ = new widgets::TextView(
      I18N::text(l10n::LangKey::connect_new_photoshop),
      widgets::Font_Semibold_600({.color = themeColor(c::text), .fontSize = sd(m::addButtonTextSize)}));
  // Presses pass through the label to the tap behind it, so a press on the words still counts as a
  // press on the button.
  addText_->setAttribute(Qt::WA_TransparentForMouseEvents);
  faceRow->addWidget(addText_, 0, Qt::AlignCenter);
  // The guarded pointer turns null once the bloc is deleted, so a late tap on the button sends
  // nothing.
  const QPointer<PhotoShopSettingBloc> target(bloc);
  addButton_ = new widget_collections::ImageTap(
      [target] {
        if (target && !target->isClosed()) target->add(AddOrModifyPSEvent(false, std::nullopt));
      },
      face);
  addButton_->setObjectName(QStringLiteral("addButton"));
  addButton_->setCursor(Qt::PointingHandCursor);
  auto* buttonRow = new QHBoxLayout;
  // The row already sits inside the column's side margins, so those are taken off: at design scale
  // 155 − 5 = 150 on each side puts the button 155 in from the content's edges.
  buttonRow->setContentsMargins(sdPx(m::addButtonSideInset) - outer, sdPx(m::listMargin),
                                sdPx(m::addButtonSideInset) - outer, sdPx(m::addButtonBottom));
  buttonRow->addWidget(addButton_);
  contentColumn->addLayout(buttonRow);

  // Without a bloc the wrapper starts in loading, and it stays there because render returns at
  // once.
  wrapper_ = widgets::LoadingPageWrapper::builder(bloc ? bloc->state()->viewStat : bramble::ViewStat::LOADING, content);
  column->addWidget(wrapper_, 1);
  if (bloc) connect(bloc, &PhotoShopSettingBloc::stateChanged, this, &PhotoShopSettingView::render);
  render();
}

void PhotoShopSettingView::render() {
  // The bloc is held through a guarded pointer, so once it is gone render does nothing.
  if (!bloc_) return;
  const auto& state = bloc_->state();
  state->windowController = windowController_;
  // Language changes reach every text of the page.
  if (titleBar_->title) titleBar_->title->setText(I18N::text(l10n::LangKey::photoshop_connection_list));
  addText_->setText(I18N::text(l10n::LangKey::connect_new_photoshop));
  // The wrapper is set only when its view state differs, so a redraw with the same state leaves it
  // as it is.
  if (wrapper_->viewStat() != state->viewStat) wrapper_->setViewStat(state->viewStat);
  // A list that has not started yet is not refreshed here.
  if (list_->hasStarted()) list_->refresh();
}

void PhotoShopSettingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizes are announced to the rest of the app only while the state allows resizing by drag.
  if (bloc_ && bloc_->state()->dragResizeEnabled) event_wrapper::sendEvent(WindowResizedEvent{});
}

void PhotoShopSettingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(c::background));
}

PhotoShopSettingPage::PhotoShopSettingPage(std::shared_ptr<multi_window::WindowController> windowController,
                                           const router_wrapper::RouteSettings& settings, QWidget* parent)
    : QWidget(parent), bloc_(new PhotoShopSettingBloc(settings, this)) {
  setObjectName(QStringLiteral("psSettingPage"));
  // The init event goes to the bloc before the view is built and connected to it.
  bloc_->add(PhotoShopSettingInitEvent{});
  view_ = new PhotoShopSettingView(bloc_, std::move(windowController));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

// Closing the bloc here makes isClosed true, so the add button's handler ignores any tap that is
// still pending.
PhotoShopSettingPage::~PhotoShopSettingPage() { bloc_->close(); }

}  // namespace ps_setting
