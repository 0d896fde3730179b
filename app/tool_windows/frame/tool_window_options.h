#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>
#include <Qt>

namespace tool_frame {

// Where the tool windows depart from the common frame. The defaults are the settings windows' behaviour.
struct ToolWindowOptions {
  // The title bar's text, read at each rendering so that it follows a language change. None: no text.
  std::function<QString()> title;
  // Awaited when the close icon is pressed, before the window closes. None: the window closes at once.
  std::function<QCoro::Task<void>()> beforeClose;
  // The pointer over the page while drag-resizing is available (the creative windows show Qt::DragLinkCursor).
  Qt::CursorShape pointer = Qt::ArrowCursor;
  // On window focus: post RefreshEngineListEvent (fromUser false) on the window's bus first.
  bool refreshEnginesOnFocus = false;
  // On window focus: send "multi_window_onfocus" to the main window.
  bool tellMainOnFocus = true;
  // On a window move while drag-resizing is available: redraw the page.
  bool redrawOnMove = true;
};

}  // namespace tool_frame
