#include "app/plateform_adapter/window_adapter.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/plateform_adapter/os_kind.h"
#include "app/platform/platform_manager.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace plateform_adapter {

void WindowLifecyle::onWindowResized() { event_wrapper::sendEvent(WindowResizedEvent{}); }
void WindowLifecyle::onWindowBlur() { event_wrapper::sendEvent(OnFocusEvent(false)); }
void WindowLifecyle::onWindowFocus() { event_wrapper::sendEvent(OnFocusEvent(true)); }

QCoro::Task<void> WindowAdapter::setSize(SizeArgs args) {
  const OsKind os = currentOs();
  if (os != OsKind::windows && os != OsKind::mac && os != OsKind::linux) co_return;
  auto& wm = WindowManager::instance();
  co_await wm.ensureInitialized();
  WindowOptions options;
  options.size = QSizeF(args.width, args.height);
  options.center = false;
  const QSizeF limits = args.limitsFrom.isEmpty() ? options.size : args.limitsFrom;
  options.minimumSize = limits;
  options.maximumSize = limits * 1.2;
  options.alwaysOnTop = BuildConfig::get().mainAlwaysOnTop;
  options.transparentBackground = true;
  options.skipTaskbar = false;
  options.titleBarHidden = true;
  options.windowButtonVisible = false;
  wm.waitUntilReadyToShow(options,
                          [frameless = args.frameless, cb = args.callback] { return readyStep(frameless, cb); });
}

QCoro::Task<void> WindowAdapter::readyStep(bool frameless, std::function<void()> callback) {
  // The window can be ready before start-up has registered the platform manager; wait for it.
  while (!services_factory::isRegistered<platform::PlatformManager>()) co_await base::delay(5);
  auto& wm = WindowManager::instance();
  const bool dragResize = co_await services_factory::of<platform::PlatformManager>().isDragResizeEnabled();
  if (!dragResize) {
    co_await wm.setAsFrameless();
  } else if (frameless) {
    co_await wm.setAsFrameless();
    co_await wm.setAlwaysOnTop(true);
  } else {
    co_await wm.setAlwaysOnTop(false);
  }
  co_await wm.setHasShadow(false);
  co_await wm.setBrightnessDark();
  co_await wm.setResizable(true);
  co_await wm.show();
  co_await wm.focus();
  wm.removeAllListeners();
  wm.addListener(std::make_shared<WindowLifecyle>());
  if (callback) callback();
}

DragToMoveAreaNoDouble::DragToMoveAreaNoDouble(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
}

void DragToMoveAreaNoDouble::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    QWidget* top = window();
    if (top->windowHandle() && top->windowHandle()->startSystemMove()) {
      dragging_ = false;
    } else {
      dragging_ = true;
      pressOffset_ = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
    }
  }
  QWidget::mousePressEvent(event);
}

void DragToMoveAreaNoDouble::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton))
    window()->move(event->globalPosition().toPoint() - pressOffset_);
  QWidget::mouseMoveEvent(event);
}

void DragToMoveAreaNoDouble::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace plateform_adapter
