#pragma once

namespace multi_window {

// Plugs every tool window's page into the window map. Runs with the routes, before a window is built.
void installWindowPages();

}  // namespace multi_window
