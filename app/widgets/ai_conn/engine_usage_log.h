#pragma once

#include <QString>

namespace engine_list {

// The help document's sections these screens open.
inline constexpr char kConnErrorHelpAnchor[] = "engine-conn-error";
inline constexpr char kAddEngineHelpAnchor[] = "engine-add";

// A usage event for the main window's usage log: a tool window hands it over the window channel,
// the main window (which has no channel client) sends it itself. Never waits.
void sendUsageEvent(const QString& event, const QString& value);

// A call on the main window without arguments; a window without the multi-window service (a picture
// of the screen, say) only logs it.
void tellMainWindow(const char* method);

}  // namespace engine_list
