#include "app/plateform_adapter/window_manager.h"

#include <QEvent>
#include <QTimer>

#include "app/plateform_adapter/os_kind.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"

namespace plateform_adapter {

WindowManager& WindowManager::instance() { return base::WindowScope::current().slot<WindowManager>(); }

void WindowManager::attach(QWidget* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

QCoro::Task<void> WindowManager::ensureInitialized() { co_return; }

void WindowManager::waitUntilReadyToShow(const WindowOptions& o, std::function<QCoro::Task<void>()> readyStep) {
  if (window_) {
    // The limits before the size, and the old ones out of the way first: a window coming back from the
    // ball would otherwise be held to the ball's limits, and one going to the ball to the window's.
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->setMinimumSize(o.minimumSize.toSize());
    window_->setMaximumSize(o.maximumSize.toSize());
    window_->resize(o.size.toSize());
    window_->setAttribute(Qt::WA_TranslucentBackground, o.transparentBackground);
    setFlag(Qt::WindowStaysOnTopHint, o.alwaysOnTop);
    setFlag(Qt::Tool, o.skipTaskbar);
    // A hidden title bar without window buttons is a frameless window on this desktop.
    setFlag(Qt::FramelessWindowHint, o.titleBarHidden && !o.windowButtonVisible);
  }
  // The window is ready once the event loop turns; the step itself may wait for services.
  QTimer::singleShot(0, this,
                     [step = std::move(readyStep)] { base::launch(step(), QStringLiteral("window ready step")); });
}

void WindowManager::setFlag(Qt::WindowType flag, bool on) {
  if (!window_) return;
  if (window_->windowFlags().testFlag(flag) == on) return;
  const bool visible = window_->isVisible();
  window_->setWindowFlag(flag, on);
  if (visible) window_->show();  // changing flags hides a shown window
}

QCoro::Task<void> WindowManager::setAsFrameless() {
  setFlag(Qt::FramelessWindowHint, true);
  co_return;
}

QCoro::Task<void> WindowManager::setAlwaysOnTop(bool on) {
  setFlag(Qt::WindowStaysOnTopHint, on);
  co_return;
}

QCoro::Task<void> WindowManager::setHasShadow(bool on) {
  if (window_) nativeShell().setShadow(reinterpret_cast<void*>(window_->winId()), on);
  co_return;
}

QCoro::Task<void> WindowManager::setBrightnessDark() {
  if (window_) nativeShell().setDarkBrightness(reinterpret_cast<void*>(window_->winId()), true);
  co_return;
}

QCoro::Task<void> WindowManager::setResizable(bool on) {
  resizable_ = on;
  if (window_ && !on) window_->setFixedSize(window_->size());
  co_return;
}

QCoro::Task<void> WindowManager::show() {
  if (window_) window_->show();
  co_return;
}

QCoro::Task<void> WindowManager::focus() {
  if (window_) {
    window_->raise();
    window_->activateWindow();
  }
  co_return;
}

QCoro::Task<void> WindowManager::minimize() {
  if (window_) window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
  co_return;
}

QCoro::Task<void> WindowManager::restore() {
  if (window_) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  co_return;
}

bool WindowManager::isFrameless() const { return window_ && window_->windowFlags().testFlag(Qt::FramelessWindowHint); }

bool WindowManager::isAlwaysOnTop() const {
  return window_ && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void WindowManager::addListener(std::shared_ptr<WindowListener> listener) { listeners_.push_back(std::move(listener)); }

void WindowManager::removeAllListeners() { listeners_.clear(); }

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    const auto snapshot = listeners_;
    switch (event->type()) {
      case QEvent::Resize:
        for (auto& l : snapshot) l->onWindowResized();
        break;
      case QEvent::WindowActivate:
        for (auto& l : snapshot) l->onWindowFocus();
        break;
      case QEvent::WindowDeactivate:
        for (auto& l : snapshot) l->onWindowBlur();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace plateform_adapter
