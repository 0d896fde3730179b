/*
 * Delivers incoming calls to this window's handler inside the window scope captured at
 * construction, and hands window operations to a shared applier that controllers reach only
 * through a weak reference.
 */
#include "app/multi_window/local_window.h"

#include <exception>

#include "foundation/log_wrapper/log_x.h"

namespace multi_window {

LocalWindow::LocalWindow(int windowId)
    : windowId_(windowId),
      scope_(base::WindowScope::hasCurrent() ? &base::WindowScope::current() : nullptr),
      applier_(std::make_shared<WindowOperationApplier>()) {}

void LocalWindow::deliverCall(const MethodCall& call, int fromWindowId) {
  // Calls arriving before setMethodHandler are logged and lost, not queued.
  if (!handler_) {
    LogX::d(QStringLiteral("multi-window: window %1 has no handler yet; call \"%2\" from %3 dropped")
                .arg(windowId_)
                .arg(call.method)
                .arg(fromWindowId));
    return;
  }
  // Without a captured scope the handler runs in whichever scope is current; the scope it replaced
  // is restored afterwards unless that scope was this window's.
  base::WindowScope* previous = scope_ ? scope_->makeCurrent() : nullptr;
  try {
    handler_(call, fromWindowId);
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("multi-window: handler of \"%1\" failed: %2").arg(call.method, QString::fromUtf8(e.what())));
  }
  if (previous && previous != scope_) previous->makeCurrent();
}

std::shared_ptr<WindowController> LocalWindow::controller() const {
  std::weak_ptr<WindowOperationApplier> weak = applier_;
  return std::make_shared<WindowController>(windowId_, [weak](const WindowOperation& op) {
    if (auto applier = weak.lock()) applier->apply(op);
  });
}

}  // namespace multi_window
