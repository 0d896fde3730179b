#pragma once

#include <memory>

#include <QWidget>

#include "app/multi_window/method_call.h"
#include "app/multi_window/window_controller.h"
#include "app/multi_window/window_operation.h"
#include "app/multi_window/window_operation_applier.h"
#include "foundation/base/window_scope.h"

namespace multi_window {

// This process's own window as the service sees it: its handler for incoming calls and the widget
// its operations act on. Calls run inside the window's scope, so a handler that posts on "the bus"
// reaches this window's bus even when a test plays two windows in one process.
class LocalWindow {
 public:
  // Takes the current window scope, if any, as this window's.
  explicit LocalWindow(int windowId);

  int windowId() const { return windowId_; }
  void setMethodHandler(MethodHandler handler) { handler_ = std::move(handler); }
  void deliverCall(const MethodCall& call, int fromWindowId);

  void apply(const WindowOperation& op) { applier_->apply(op); }
  void attach(QWidget* window) { applier_->attach(window); }
  // Outlives this object safely: once it is gone the controller's calls do nothing.
  std::shared_ptr<WindowController> controller() const;

 private:
  int windowId_;
  base::WindowScope* scope_;
  MethodHandler handler_;
  std::shared_ptr<WindowOperationApplier> applier_;
};

}  // namespace multi_window
