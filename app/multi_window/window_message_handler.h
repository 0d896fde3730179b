#pragma once

#include <QString>

#include "app/multi_window/method_call.h"

namespace multi_window {

// Writes `line` (and a line break) straight to the standard output, in every build, not to the log:
// the developer's trace of what passes between windows, which tools and tests read. Never arguments:
// they can hold the user's prompts.
void traceLine(const QString& line);

// Every window's handler for calls from other windows: posts OnMultiWindowEvent on this window's bus
// and answers nothing, so the sender never waits and the work happens when the bus delivers.
void windowMessageHandler(const MethodCall& call, int fromWindowId);

// Installs windowMessageHandler on the current window's multi-window service, in place of any
// handler installed before. Each call it receives is also traced on the standard output, in every
// build: which window received which method from which window (never the arguments). A window's
// start-up installs it once its service is registered, for the window's whole life: whatever screen
// shows, its blocs hear the other windows on the bus.
void installWindowMessageHandler();

}  // namespace multi_window
