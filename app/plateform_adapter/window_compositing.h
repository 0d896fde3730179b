#pragma once

// Whether the transparent pixels of a top-level window show what lies beneath it. They do on Windows
// and macOS and under a compositing manager on X11; a bare X server shows them black, so a window that
// draws a soft edge (a menu's shadow) must paint what is beneath itself there.
bool topLevelTranslucencyShows();
