#pragma once

#include "app/multi_window/hub/method_call.h"

namespace multi_window {

// Every window's handler for calls from other windows: posts OnMultiWindowEvent on this window's bus
// and answers nothing, so the sender never waits and the work happens when the bus delivers.
void windowMessageHandler(const MethodCall& call, int fromWindowId);

// Installs windowMessageHandler on the current window's multi-window service, in place of any
// handler installed before. Each call it receives is also traced on the standard output, in every
// build: which window received which method from which window (never the arguments). Answers the
// installation's number, which removeWindowMessageHandler takes.
int installWindowMessageHandler();

// Removes the handler that installation put in, unless a later installation has replaced it since: a
// view going away after its successor has come in leaves the successor's handler in force.
void removeWindowMessageHandler(int installation);

}  // namespace multi_window
