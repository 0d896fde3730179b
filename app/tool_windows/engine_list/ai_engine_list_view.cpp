/*
 * Builds the engine list window's body under the frame: the engine grid, an add button that opens
 * the connection dialog for a new entry, and a help link. The grid is made at build time but stays
 * hidden until the bloc's state reaches INITED. render then shows it once, and because the grid
 * fetches on first show, it reads the engine list only after onInit has loaded it. The page paints
 * its own background.
 */
#include "app/tool_windows/engine_list/ai_engine_list_view.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/tool_windows/engine_list/engine_cards.h"
#include "app/widgets/ai_conn/engine_list_look.h"
#include "app/widgets/ai_conn/engine_usage_log.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/fonts/font_style.h"
#include "foundation/widget_collections/scale_tap.h"

namespace engine_list {

using widgets::sdPx;

using l10n::LangKey;

AiEngineListView::AiEngineListView(std::shared_ptr<multi_window::WindowController> windowController,
                                   AiEngineListBloc* bloc)
    : ToolWindowViewOf(std::move(windowController), bloc,
                       {.title = [] { return I18N::text(LangKey::engine_list); },
                        .refreshEnginesOnFocus = true,
                        // Nothing on this page depends on where the window is.
                        .redrawOnMove = false}) {
  setObjectName(QStringLiteral("aiEngineListView"));
  setBody(buildBody());
}

void AiEngineListView::render() {
  // The grid fetches its one page as it first shows: only once the engine list is loaded.
  if (state()->viewStat == bramble::ViewStat::INITED && grid_ && grid_->isHidden()) grid_->show();
}

QWidget* AiEngineListView::buildBody() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* gridBox = new QWidget;
  auto* gridColumn = new QVBoxLayout(gridBox);
  const int margin = sdPx(look::gridMargin);
  gridColumn->setContentsMargins(margin, margin, margin, 0);
  // The grid's constructor puts its list controller into the bloc's state, so refreshes can reset
  // it before the grid ever shows.
  grid_ = new AIEngineListView(bloc());
  grid_->hide();
  gridColumn->addWidget(grid_);
  column->addWidget(gridBox, 1);

  // The width is 726 less the inset on each side, in design units; for example, an inset of 20
  // gives 686 before sd scales it.
  const double buttonWidth = 726 - 2 * look::addButtonInset;
  // The button's callback holds a guarded pointer, so a tap after the bloc is gone does nothing.
  const QPointer<AiEngineListBloc> target = bloc();
  auto* add = widgets::ButtonWidgets::CommonButton(
      I18N::text(LangKey::connect_new_engine),
      {QColor::fromRgba(look::currentGradientStart), QColor::fromRgba(look::currentGradientEnd)}, {},
      sd(look::addButtonHeight),
      [target] {
        if (target) target->add(AddOrModifyEngineEvent());
      },
      widgets::Font_Semibold_600({.color = QColor(Qt::white), .fontSize = sd(look::addButtonFontSize)}),
      sd(buttonWidth));
  add->setObjectName(QStringLiteral("addNewButton"));
  column->addSpacing(sdPx(look::addButtonTop));
  column->addWidget(add, 0, Qt::AlignHCenter);

  auto* linkText = new widgets::TextView(I18N::text(LangKey::how_add_engine),
                                         widgets::Font_Regular_400(QColor::fromRgba(look::link), sd(look::linkFontSize),
                                                                   widgets::TextDecoration::underline));
  // The link opens the help document at the add-engine anchor; it needs no bloc.
  auto* link = new widget_collections::CommonTap([] { dialogs::help_doc::open(kAddEngineHelpAnchor); }, linkText);
  link->setObjectName(QStringLiteral("addEngineLink"));
  link->setCursor(Qt::PointingHandCursor);
  column->addSpacing(sdPx(look::linkTop));
  column->addWidget(link, 0, Qt::AlignHCenter);
  column->addSpacing(sdPx(look::linkBottom));
  return page;
}

void AiEngineListView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The whole rect is filled on each paint, so the page's background does not depend on the
  // parent.
  painter.fillRect(rect(), QColor::fromRgba(look::pageBackground));
}

}  // namespace engine_list
