/*
 * Builds the frame shared by every tool window's view and keeps it in step with the bloc. setBody
 * assembles title bar, body and loading wrapper once; each stateChanged afterwards goes through
 * renderFrame, which reads the state, draws it, and moves the wrapper in or out of the resize
 * border. An event filter on the top-level window turns activation, moves and resizes into the
 * hooks, the last two through single-shot timers.
 */
#include "app/tool_windows/frame/tool_window_view.h"

#include <QEvent>
#include <QVBoxLayout>

#include "app/event/global_events.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/window_message_handler.h"
#include "app/multi_window/window_methods.h"
#include "app/tool_windows/frame/drag_resize_frame.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace tool_frame {
namespace {
constexpr int kResizeSettleMs = 150;
}

ToolWindowView::ToolWindowView(std::shared_ptr<multi_window::WindowController> controller, bramble::BlocBase* bloc,
                               ToolWindowOptions options, QWidget* parent)
    : QWidget(parent), windowController_(std::move(controller)), bloc_(bloc), options_(std::move(options)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  resizeSettled_.setSingleShot(true);
  // Each resize event restarts this timer: events every 16 ms for a second give one
  // onWindowResized about 150 ms after the last one.
  resizeSettled_.setInterval(kResizeSettleMs);
  connect(&resizeSettled_, &QTimer::timeout, this, [this] { onWindowResized(); });
  moveSettled_.setSingleShot(true);
  // A zero interval fires on the next turn of the event loop, so a burst of move events already
  // queued gives a single onWindowMove.
  moveSettled_.setInterval(0);
  connect(&moveSettled_, &QTimer::timeout, this, [this] { onWindowMove(); });

  multi_window::installWindowMessageHandler();
  watchWindow();
  multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kDisableMainControl));
  connect(bloc_, &bramble::BlocBase::stateChanged, this, [this] {
    // States emitted before setBody are not drawn: the title bar and wrapper do not exist yet.
    if (body_) renderFrame();
  });
}

ToolWindowView::~ToolWindowView() {
  if (watched_) watched_->removeEventFilter(this);
}

void ToolWindowView::refresh() { bloc_->refresh(); }

void ToolWindowView::setBody(QWidget* body) {
  body_ = body;
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  widgets::SubWindowToolbarOptions barOptions;
  barOptions.callback = options_.beforeClose;
  titleBar_ = widgets::ToolBar::subWindowToolbar(
      this, windowController_, options_.title ? std::optional(options_.title()) : std::nullopt, std::move(barOptions));
  column->addWidget(titleBar_);
  column->addWidget(body_, 1);
  // The state must be adopted before the wrapper is built, since viewStatOfState reads the adopted
  // state.
  adoptCurrentState();
  wrapper_ = widgets::LoadingPageWrapper::builder(viewStatOfState(), page);
  layout_->addWidget(wrapper_);
  renderFrame();
}

void ToolWindowView::renderFrame() {
  adoptCurrentState();
  if (options_.title && titleBar_->title) titleBar_->title->setText(options_.title());
  render();
  wrapper_->setViewStat(viewStatOfState());
  placeInResizeFrame(isDragResizeEnabledInState());
}

void ToolWindowView::placeInResizeFrame(bool on) {
  // Nothing to do when the border is already present or absent as asked, so every state can call
  // this.
  if (on == (resizeFrame_ != nullptr)) return;
  if (on) {
    layout_->removeWidget(wrapper_);
    resizeFrame_ = new DragResizeFrame(wrapper_);
    resizeFrame_->setCursor(options_.pointer);
    layout_->addWidget(resizeFrame_);
  } else {
    // The wrapper is taken out before the frame is deleted, so it survives and returns to the
    // view's own layout.
    QWidget* wrapper = resizeFrame_->takeChild();
    delete resizeFrame_;
    resizeFrame_ = nullptr;
    layout_->addWidget(wrapper);
  }
}

void ToolWindowView::onWindowFocus() {
  if (options_.refreshEnginesOnFocus) event_wrapper::sendEvent(RefreshEngineListEvent{});
  if (options_.tellMainOnFocus) {
    multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kMultiWindowOnFocus));
  }
}

void ToolWindowView::onWindowMove() {
  if (body_ && isDragResizeEnabledInState() && options_.redrawOnMove) refresh();
}

void ToolWindowView::onWindowResized() {
  if (body_ && isDragResizeEnabledInState()) event_wrapper::sendEvent(WindowResizedEvent{});
}

void ToolWindowView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
}

// The page is built before the window's shell takes it, so the window to watch is known for sure only
// once the view shows.
void ToolWindowView::watchWindow() {
  QWidget* top = window();
  // Only one window is watched at a time: the filter moves from the old top-level to the new one.
  if (top == watched_) return;
  if (watched_) watched_->removeEventFilter(this);
  watched_ = top;
  watched_->installEventFilter(this);
}

// findChild searches all descendants, so the view may sit at any depth of the page.
bool hasToolWindowFrame(const QWidget* page) { return page && page->findChild<const ToolWindowView*>(); }

bool ToolWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_) {
    switch (event->type()) {
      case QEvent::WindowActivate:
        onWindowFocus();
        break;
      case QEvent::Move:
        moveSettled_.start();
        break;
      case QEvent::Resize:
        resizeSettled_.start();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tool_frame
