#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/multi_window/window_operation.h"

namespace multi_window {

// Applies window operations to this process's top-level widget. Operations that arrive before the
// widget exists wait and are applied, in order, when it is attached.
class WindowOperationApplier {
 public:
  void attach(QWidget* window);
  void apply(const WindowOperation& op);
  QWidget* window() const { return window_; }

 private:
  void applyNow(QWidget* w, const WindowOperation& op);
  void setFlagKeepingVisibility(QWidget* w, Qt::WindowType flag, bool on);

  QPointer<QWidget> window_;
  bool attached_ = false;
  std::vector<WindowOperation> pending_;
  bool titleBarHidden_ = false;
  bool frameless_ = false;
};

}  // namespace multi_window
