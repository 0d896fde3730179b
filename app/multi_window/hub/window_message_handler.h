#pragma once

#include "app/multi_window/hub/method_call.h"

namespace multi_window {

// Every window's handler for calls from other windows: posts OnMultiWindowEvent on this window's bus
// and answers nothing, so the sender never waits and the work happens when the bus delivers.
void windowMessageHandler(const MethodCall& call, int fromWindowId);

// Installs windowMessageHandler on the current window's multi-window service. Each call it receives
// is also traced on the standard output, in every build: which window received which method from
// which window (never the arguments).
void installWindowMessageHandler();

}  // namespace multi_window
