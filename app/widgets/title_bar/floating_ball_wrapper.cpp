#include "app/widgets/title_bar/floating_ball_wrapper.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/plateform_adapter/window_adapter.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/theme/theme.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/title_bar/pan_to_drag.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/widget_collections/scale_tap.h"

namespace widgets {

FloatingBallWrapper::FloatingBallWrapper(QWidget* page, QWidget* parent)
    : QWidget(parent), page_(page ? page : new QWidget()), empty_(new QWidget()), stack_(new QStackedLayout(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  empty_->setAttribute(Qt::WA_TranslucentBackground);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(page_);
  stack_->addWidget(empty_);
  sync();
}

FloatingBallWrapper* FloatingBallWrapper::wrapPage(QWidget* page) { return new FloatingBallWrapper(page); }

void FloatingBallWrapper::sync() {
  shown_ = GlobalConst::windowMode();
  if (shown_ != WindowMode::floating && ballArea_) {
    stack_->removeWidget(ballArea_);
    ballArea_->hide();
    // The ball's own tap may be what changed the mode.
    ballArea_->deleteLater();
    ballArea_ = nullptr;
    ball_ = nullptr;
  }
  switch (shown_) {
    case WindowMode::window:
      stack_->setCurrentWidget(page_);
      return;
    case WindowMode::exchanging:
      stack_->setCurrentWidget(empty_);
      return;
    case WindowMode::floating:
      break;
  }
  if (!ballArea_) {
    // The ball keeps its logical size on every screen; it is not scaled with the design.
    const int size = theme::metrics::floatingBallSize;
    auto* image = new AssetImage(I18N::img(LangImgKey::floating), QSizeF(size, size));
    ball_ = new widget_collections::CommonTap([] { event_wrapper::sendEvent(ToolBarFloatingEvent{}); }, image);
    ball_->setFixedSize(size, size);
    // Dragging the ball moves the window; the tap itself has no press effect.
    new PanToDrag(ball_, [ball = ball_] { return PanToDrag::startSystemMove(ball); });
    auto* area = new plateform_adapter::DragToMoveAreaNoDouble(nullptr);
    area->setAttribute(Qt::WA_TranslucentBackground);
    auto* centre = qobject_cast<QVBoxLayout*>(area->layout());
    centre->addWidget(ball_, 0, Qt::AlignCenter);
    ballArea_ = area;
    stack_->addWidget(ballArea_);
  }
  stack_->setCurrentWidget(ballArea_);
}

namespace {

struct FoldedWindowSlot {
  std::optional<FloatingModeSwitch::Folded> folded;
};

FoldedWindowSlot& foldedWindow() { return base::WindowScope::current().slot<FoldedWindowSlot>(); }

// The window a fold shrinks: its size now, and the minimum start-up gave it (its start size).
void rememberMainWindow() {
  const QWidget* window = plateform_adapter::WindowManager::instance().window();
  if (!window) return;
  foldedWindow().folded = FloatingModeSwitch::Folded{QSizeF(window->size()), QSizeF(window->minimumSize())};
}

// The size start-up gives the main window (its design size times the main design factor, scaled to
// the screen), for a window that comes back without having folded here.
QSizeF mainWindowStartSize() {
  constexpr double kDesignWidth = 500;
  constexpr double kDesignHeight = 960;
  const double k = BuildConfig::get().mainDesignFactor;
  const double scale = plateform_adapter::ScreenAdapter2::instance().screenScale();
  return {kDesignWidth * k * scale, kDesignHeight * k * scale};
}

}  // namespace

FloatingModeSwitch::Sizing FloatingModeSwitch::after(WindowMode previous, const std::optional<Folded>& folded) {
  namespace ballm = theme::metrics;
  if (previous == WindowMode::window) {
    return {WindowMode::floating, QSizeF(ballm::floatingWindowSize, ballm::floatingWindowSize), true, {}};
  }
  // Back at the size the designer left it at, within the limits start-up set for the screen.
  if (folded && !folded->size.isEmpty()) {
    const QSizeF start = folded->startSize.isEmpty() ? folded->size : folded->startSize;
    return {WindowMode::window, folded->size, false, start};
  }
  const QSizeF start = mainWindowStartSize();
  return {WindowMode::window, start, false, start};
}

std::optional<FloatingModeSwitch::Folded> FloatingModeSwitch::lastFolded() { return foldedWindow().folded; }

QCoro::Task<void> FloatingModeSwitch::exchange(std::function<void()> redraw, Resize resize) {
  const WindowMode previous = GlobalConst::windowMode();
  if (previous == WindowMode::window) rememberMainWindow();
  GlobalConst::windowMode() = WindowMode::exchanging;
  if (redraw) redraw();
  event_wrapper::sendEvent(WindowOrFloatingExchangeEvent{});
  co_await base::delay(kExchangeDelayMs);
  const Sizing next = after(previous, lastFolded());
  GlobalConst::windowMode() = next.mode;
  if (redraw) redraw();
  if (resize) {
    co_await resize(next);
  } else {
    co_await plateform_adapter::WindowAdapter::setSize(
        {next.size.width(), next.size.height(), next.frameless, nullptr, next.limitsFrom});
  }
}

}  // namespace widgets
