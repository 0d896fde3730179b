#pragma once

#include <functional>
#include <stdexcept>

#include <QCoroTask>
#include <QSizeF>

#include "app/multi_window/enum_window.h"
#include "foundation/base/json.h"

namespace multi_window {

// Turns a design size into a window size: the screen scaler's job. It must not be a capturing lambda
// coroutine; pass a free coroutine or a plain function returning a task.
using WindowSizingHook = std::function<QCoro::Task<QSizeF>(QSizeF designSize, bool withPixelRatio)>;

struct LaunchSettings {
  WindowSizingHook sizing;  // unset: the design size unchanged
};

// This window's launch settings; start-up installs the screen scaler here.
LaunchSettings& launchSettings();

class MultiWindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens a tool window, or brings it forward when it is open or still starting. `args` are the
// window's launch arguments: a map, or null. Throws MultiWindowError when the window cannot be started.
QCoro::Task<void> launchMultiWindow(EnumWindow window, Json args = nullptr);

}  // namespace multi_window
