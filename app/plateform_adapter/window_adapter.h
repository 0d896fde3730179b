#pragma once

#include <functional>

#include <QCoroTask>
#include <QWidget>

#include "app/plateform_adapter/window_manager.h"

namespace plateform_adapter {

// Turns window-manager callbacks into bus events of this window.
class WindowLifecyle : public WindowListener {
 public:
  void onWindowResized() override;
  void onWindowBlur() override;
  void onWindowFocus() override;
};

class WindowAdapter {
 public:
  struct SizeArgs {
    double width = 330;
    double height = 633;
    bool frameless = false;
    std::function<void()> callback;
    // The size the limits rest on (minimum = it, maximum = 1.2 times it); empty: width x height.
    QSizeF limitsFrom;
  };
  // Hands the main window's options to the window manager and registers its ready step;
  // returns before the window is ready.
  static QCoro::Task<void> setSize(SizeArgs args);
  static QCoro::Task<void> setSize() { return setSize(SizeArgs{}); }

  // The ready step; public so tests can drive it.
  static QCoro::Task<void> readyStep(bool frameless, std::function<void()> callback);
};

// Wraps a child so that a drag starting on it moves the frameless window; a double click does nothing.
class DragToMoveAreaNoDouble : public QWidget {
  Q_OBJECT
 public:
  explicit DragToMoveAreaNoDouble(QWidget* child, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QPoint pressOffset_;
  bool dragging_ = false;
};

}  // namespace plateform_adapter
