#pragma once

#include <functional>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "app/multi_window/window_operation.h"

namespace multi_window {

// The handle a page holds on its window, or the main window on a tool window. Every call is
// fire-and-forget: it is applied here or carried to the window's process, never awaited.
class WindowController {
 public:
  using Sink = std::function<void(const WindowOperation&)>;

  WindowController(int windowId, Sink sink);

  int windowId() const { return windowId_; }

  void setFrame(const QRectF& frame);
  void setMinimumSize(const QSizeF& size);
  void setMaximumSize(const QSizeF& size);
  void center();
  void setTitle(const QString& title);
  void setTitleBarHidden(bool hidden);
  void setFrameless(bool frameless);
  void setAlwaysOnTop(bool onTop);
  void show();
  void focus();
  void close();
  void minimize();
  // Moves the window with the pointer until the button is released (a title bar's press and drag).
  void startDragging();

  void apply(const WindowOperation& op);

 private:
  int windowId_;
  Sink sink_;
};

}  // namespace multi_window
