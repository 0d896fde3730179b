#pragma once

#include <memory>
#include <stdexcept>

#include <QStringList>

#include "app/multi_window/multi_sub_window.h"
#include "foundation/router_wrapper/route_settings.h"

namespace multi_window {

// A tool window's command line that cannot start a window; start-up stops with it.
class MultiWindowEntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MultiWindowStart {
  int windowId = 0;
  router_wrapper::RouteSettings settings;
};

// Reads a start text {"windowName", "args"}: the empty text means no name and no arguments. Throws
// with the decoding error when it is not a JSON object within the frames' limits on nesting and size.
router_wrapper::RouteSettings parseStartText(const QString& text);

// Reads "multi_window", the window id and the start text. An empty or missing start text means no
// name and no arguments; a start text that is not a JSON object throws with the decoding error.
MultiWindowStart parseMultiWindowArgs(const QStringList& args);

// Builds a tool window's root view from its command line: the window map's page for the id, made with
// the window's own controller and the route settings, inside the shell. The shell becomes the window
// the current multi-window service's controller acts on.
std::unique_ptr<_MultiSubWindow> multiWindowEntry(const QStringList& args);

}  // namespace multi_window
