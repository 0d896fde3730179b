#pragma once

#include <functional>

#include <QString>

#include "foundation/base/json.h"

namespace multi_window {

// A named call from one window to another. Arguments are a map, a JSON text or null.
struct MethodCall {
  QString method;
  Json arguments;
};

// What a window runs for each call it receives, with the sender's id (0 = main window).
using MethodHandler = std::function<void(const MethodCall& call, int fromWindowId)>;

}  // namespace multi_window
