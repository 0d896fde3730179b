#pragma once

#include <QRect>

class QWidget;

// Where the program puts the windows it opens for a moment (dialogs, pickers, menus): over the window
// that asks and always inside the available area of that window's screen. Lumetra sits at the screen's
// edge beside Photoshop, so a dialog merely centred over it would start partly off the screen.
namespace dialog_placement {

// `box` moved by the least distance that puts it inside `area`. A box larger than the area keeps its
// top-left corner in the area, so the dialog's title bar and its first controls stay reachable.
QRect keptInside(QRect box, const QRect& area);

// The available area (without task bars and docks) of the screen `widget`'s window is on; of the
// primary screen when there is no widget or it has no screen. Empty when there is no screen at all.
QRect availableAreaOf(const QWidget* widget);

// Centres the top-level `dialog` over `host`'s window (over the screen when there is no host) with its
// frame inside that screen's available area, and keeps it inside when it is shown or resized: the window
// system may add the frame or the dialog may grow only then. A move by the user is left alone.
void placeOver(QWidget& dialog, const QWidget* host);

// Moves the top-level `window` so that its frame lies inside `area`; nothing when it already does.
void keepInside(QWidget& window, const QRect& area);

}  // namespace dialog_placement
