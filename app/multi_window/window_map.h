#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QSizeF>
#include <QWidget>

#include "app/multi_window/enum_window.h"
#include "app/multi_window/window_controller.h"
#include "foundation/router_wrapper/route_settings.h"

namespace multi_window {

// Builds a window's page from its controller and the route settings of its command line. The caller
// owns the page.
using PageBuilder = std::function<QWidget*(std::shared_ptr<WindowController> controller,
                                           const router_wrapper::RouteSettings& settings)>;

struct WindowParams {
  QSizeF designSize;
  PageBuilder pageBuilder;
};

// One entry per EnumWindow value, keyed by id. A tool window's design size is its base size times the
// tool-window design-size factor of the build settings. A window whose page is not installed opens empty.
const std::map<int, WindowParams>& windowMap();
// Installs the page of a window. The window folders sit above this library, so the program's start-up
// plugs their pages in (installWindowPages) before any window is built.
void setWindowPage(const EnumWindow& window, PageBuilder builder);
// The entry of a window. A window without one is a programming error (base::PlainTextError).
const WindowParams& windowParamsOf(const EnumWindow& window);

}  // namespace multi_window
