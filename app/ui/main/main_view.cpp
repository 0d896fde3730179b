/*
 * Builds the main frame's widgets and redraws them from MainBloc's state. MainView listens to the
 * bloc's stateChanged. On each state it syncs the floating wrapper, passes viewStat to the loading
 * wrapper, and hands the state to MainFrame::apply. MainFrame::apply keeps one of the page view or
 * the no-engine page, shows or hides the mask, and restacks the layers. When the mask lets a click
 * through, it re-sends the press, moves, release and double-click to the widget beneath, and
 * tracks that widget in passedTo_.
 */
#include "app/ui/main/main_view.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/global/constants.h"
#include "app/theme/theme.h"
#include "app/ui/main/main_bloc.h"
#include "app/ui/main/nav_menu_view.h"
#include "app/ui/main/no_engine_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/floating_ball_wrapper.h"
#include "app/widgets/title_bar/tool_bar.h"

namespace {
namespace fm = theme::frame::metrics;
namespace fc = theme::frame::colors;
using widgets::sdPx;
}  // namespace

// The bloc is held as a QPointer: a mask that outlives its bloc ignores clicks instead of using a
// dangling pointer.
MainMask::MainMask(QPointer<MainBloc> bloc, QWidget* parent) : QWidget(parent), bloc_(std::move(bloc)) {
  setObjectName(QStringLiteral("mainMask"));
  // Transparent, yet it takes the clicks of the whole area it covers.
  setAttribute(Qt::WA_NoSystemBackground);
}

// With the bloc gone, this answers false.
bool MainMask::holdsClicks() const { return bloc_ && bloc_->hasOpenToolWindows(); }

// Showing the mask drops any half-passed click and makes the mask hit-testable again, undoing what
// passOn set.
void MainMask::setShown(bool shown) {
  if (shown) {
    passedTo_ = nullptr;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    show();
    return;
  }
  // Hiding the widget that took a press makes Qt drop that click's release; a click passed on through
  // the mask hides it when it ends.
  if (!passedTo_) hide();
}

// Every press is accepted so that the mask also receives the release. keepsMask() may clear the
// mask flag and queue a refresh; in that case the press is re-sent to what lies beneath.
void MainMask::mousePressEvent(QMouseEvent* event) {
  event->accept();
  passedTo_ = nullptr;
  if (bloc_ && !bloc_->keepsMask()) passOn(event);
}

void MainMask::passOn(QMouseEvent* event) {
  // From now on the window's hit-testing looks through the mask, while the rest of this click still
  // comes here, to the widget that took its press, to be handed on.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // childAt skips widgets that are transparent for mouse events, so the mask just made transparent
  // is looked through. When nothing lies under the pointer, the window itself gets the press.
  QWidget* top = window();
  const QPointF global = event->globalPosition();
  QWidget* target = top->childAt(top->mapFromGlobal(global).toPoint());
  if (!target) target = top;
  passedTo_ = target;
  // The copied press keeps the global and scene positions and recomputes only the local position
  // for the target.
  QMouseEvent press(event->type(), target->mapFromGlobal(global), event->scenePosition(), global, event->button(),
                    event->buttons(), event->modifiers(), event->pointingDevice());
  QApplication::sendEvent(target, &press);
}

bool MainMask::followPassedOn(QMouseEvent* event) {
  if (!passedTo_) return false;
  const QPointer<QWidget> target = passedTo_;
  // A click ends on a release with no button still held. For example, releasing the left button
  // while the right one is down keeps the forwarding going.
  const bool ends = event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton;
  if (ends) passedTo_ = nullptr;
  QMouseEvent same(event->type(), target->mapFromGlobal(event->globalPosition()), event->scenePosition(),
                   event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                   event->pointingDevice());
  const QPointer<MainMask> self(this);
  QApplication::sendEvent(target, &same);
  // The tap may have closed the frame, and the mask with it.
  if (ends && self) setShown(bloc_ && bloc_->state()->maskShown);
  return true;
}

void MainMask::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  followPassedOn(event);
}

// A release that belongs to no passed-on click counts as a mask tap only for the left button
// inside the mask. For example, a press dragged off the mask and released outside sends nothing.
void MainMask::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (followPassedOn(event)) return;
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && bloc_) {
    bloc_->add(main_frame::ClickMaskEvent{});
  }
}

void MainMask::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  followPassedOn(event);
}

// Wheel events are swallowed, so the page below does not scroll under the mask.
void MainMask::wheelEvent(QWheelEvent* event) { event->accept(); }

// Builds every page once from the state's builders; the pages stay in the stacked widget until
// this view is destroyed.
MainPageView::MainPageView(const MainState& state, QPointer<MainBloc> bloc, QWidget* parent)
    : QWidget(parent), builtFrom_(state.pages) {
  setObjectName(QStringLiteral("mainPage"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  navMenu_ = new NavMenuView(state.pageIndex, [bloc](int index) {
    if (bloc) bloc->add(main_frame::ChangePageEvent(index));
  });
  row->addWidget(navMenu_);
  pageView_ = new QStackedWidget();
  pageView_->setObjectName(QStringLiteral("mainPageView"));
  for (const auto& build : *builtFrom_) pageView_->addWidget(build());
  row->addWidget(pageView_, 1);
  apply(state);
}

// The menu selection follows pageIndex on every state, but the page jumps only when the controller
// object changes. A plain refresh keeps the same controller and leaves the page as it is.
void MainPageView::apply(const MainState& state) {
  navMenu_->setSelected(state.pageIndex);
  if (controller_ == state.pageController) return;
  controller_ = state.pageController;
  const int page = controller_ ? controller_->initialPage() : 0;
  // An index outside the built pages leaves the current page. For example, page 2 with two pages
  // is ignored.
  if (page >= 0 && page < pageView_->count()) pageView_->setCurrentIndex(page);
}

QWidget* MainPageView::page(int index) const {
  return index >= 0 && index < pageView_->count() ? pageView_->widget(index) : nullptr;
}

MainFrame::MainFrame(QPointer<MainBloc> bloc, QWidget* parent) : QWidget(parent), bloc_(bloc) {
  setObjectName(QStringLiteral("mainFrame"));
  widgets::MainToolbarOptions options;
  // The toolbar's mask query goes through keepsMask(), so just asking may lift a mask whose tool
  // windows are all closed.
  options.isMaskShown = [bloc] { return bloc && bloc->keepsMask(); };
  options.onClickMask = [bloc] {
    if (bloc) bloc->add(main_frame::ClickMaskEvent{});
  };
  titleBar_ = widgets::ToolBar::mainToolbar(this, true, std::move(options));
  titleBar_->setParent(this);
  titleBar_->setObjectName(QStringLiteral("mainTitleBar"));
  mask_ = new MainMask(bloc, this);
  // Stays hidden until the first apply sets it from maskShown.
  mask_->hide();
}

void MainFrame::apply(const MainState& state) {
  // A page that does not show is not kept: the index screen and its bloc go with it and come back
  // new, so nothing of the old screen runs on.
  if (state.engineReady) {
    delete noEngine_;
    noEngine_ = nullptr;
    // A new page list from setupPages replaces the whole page view rather than updating it.
    if (mainPage_ && mainPage_->builtFrom() != state.pages) {
      delete mainPage_;
      mainPage_ = nullptr;
    }
    if (!mainPage_) {
      mainPage_ = new MainPageView(state, bloc_, this);
      mainPage_->show();
    } else {
      mainPage_->apply(state);
    }
  } else {
    delete mainPage_;
    mainPage_ = nullptr;
    // The no-engine page is kept across states while no engine exists, so it is not rebuilt on
    // every refresh.
    if (!noEngine_) {
      noEngine_ = new NoEngineView(
          [bloc = bloc_] {
            if (bloc) bloc->add(main_frame::AddOrModifyEngineEvent{});
          },
          this);
      noEngine_->show();
    }
  }
  // Applied after the page swap, so that layoutLayers can raise the mask above whichever page was
  // just built.
  mask_->setShown(state.maskShown);
  layoutLayers();
}

// Stacking order, bottom to top, is page, mask, title bar. The body starts at bodyTop, and its
// height is clamped at zero for a frame shorter than that.
void MainFrame::layoutLayers() {
  const int barHeight = sdPx(theme::metrics::mainBarHeight);
  const int bodyTop = sdPx(fm::bodyTop);
  const QRect body(0, bodyTop, width(), std::max(0, height() - bodyTop));
  titleBar_->setGeometry(0, 0, width(), barHeight);
  if (mainPage_) mainPage_->setGeometry(body);
  if (noEngine_) noEngine_->setGeometry(body);
  mask_->setGeometry(body);
  mask_->raise();
  titleBar_->raise();
}

void MainFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLayers();
}

void MainFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), widgets::themeColor(fc::background));
  painter.fillRect(QRectF(0, sd(fm::dividerTop), width(), sd(fm::dividerHeight)), widgets::themeColor(fc::divider));
}

MainView::MainView(MainBloc* bloc, QWidget* parent) : QWidget(parent), bloc_(bloc) {
  setObjectName(QStringLiteral("mainView"));
  frame_ = new MainFrame(bloc_);
  // The loading wrapper starts from the viewStat the bloc holds now; render() updates it on every
  // later state.
  loading_ = widgets::LoadingPageWrapper::builder(bloc->state()->viewStat, frame_);
  floating_ = widgets::FloatingBallWrapper::wrapPage(loading_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(floating_);
  // render() is also called once here, so the current state is drawn without waiting for a
  // stateChanged signal.
  connect(bloc, &bramble::BlocBase::stateChanged, this, &MainView::render);
  render();
}

void MainView::render() {
  if (!bloc_) return;
  const auto state = bloc_->state();
  // The floating wrapper is synced only when its mode differs from the global window mode, so a
  // plain refresh leaves it alone.
  if (floating_->shownMode() != GlobalConst::windowMode()) floating_->sync();
  loading_->setViewStat(state->viewStat);
  frame_->apply(*state);
}
