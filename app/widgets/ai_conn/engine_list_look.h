/*
 * Collects the colours and design-unit sizes used to draw the engine list window and the engine
 * connection dialog. Most values come from the app theme, so they follow it. The rest are fixed
 * here and change only when edited here. The views turn these sizes into pixels where they use
 * them, as engine_widgets.cpp does through sdPx and sd.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// Colours and sizes (design units) of the engine list window and the engine connection dialog.
namespace engine_list::look {

constexpr QRgb pageBackground = theme::palette::pageBackground;
// Uses the same palette entry as pageBackground, so the panel can only get a colour of its own by
// pointing it at another entry.
constexpr QRgb panelBackground = theme::palette::pageBackground;
constexpr QRgb cardBody = theme::palette::windowBackground;
constexpr QRgb currentGradientStart = theme::palette::accentStart;
constexpr QRgb currentGradientEnd = theme::palette::accentEnd;
constexpr QRgb link = theme::palette::link;
constexpr QRgb inactiveText = theme::palette::textInactive;
constexpr QRgb white = theme::palette::white;
// A fixed value rather than a theme entry, so a theme change leaves it as it is.
constexpr QRgb hostLine = 0xFFB0B0B0;
constexpr QRgb fieldFill = 0xFF3C3C3C;
constexpr QRgb fieldText = theme::palette::textPrimary;
constexpr QRgb fieldHint = theme::palette::textHintSolid;
// The colour of the LoadingView that ImageTextFace::setBusy shows in place of the button text.
constexpr QRgb busyDots = theme::palette::activeIndicator;

// The window.
constexpr double gridMargin = theme::list_window::margin;
constexpr double addButtonHeight = theme::list_window::addButtonHeight;
constexpr double addButtonInset = theme::list_window::addButtonSideInset;
constexpr double addButtonFontSize = theme::list_window::addButtonTextSize;
constexpr double addButtonTop = 12;
constexpr double linkFontSize = 13;
constexpr double linkTop = 8;
constexpr double linkBottom = 14;

// The cards.
constexpr double cardWidth = 340;
constexpr double cardHeight = 64;
constexpr double cardRadius = theme::list_window::cardRadius;
constexpr double cardBorder = 1.2;
constexpr double cardSpacing = theme::list_window::cardSpacing;
constexpr double cardIconSize = 48;
constexpr double cardPadding = 8;
constexpr double cardNameFontSize = theme::list_window::cardNameSize;
constexpr double cardHostFontSize = theme::list_window::cardDetailSize;
constexpr double editIconSize = theme::list_window::editIconSize;

// The dialog.
constexpr double dialogRadius = theme::dialog::metrics::radius;
constexpr double sdDialogWidth = 349;
constexpr double sdDialogHeight = 421;
constexpr double serverDialogWidth = 233;
constexpr double dialogPadding = 20;
constexpr double titleFontSize = 14;
constexpr double titleGap = 8;
constexpr double sectionGap = 14;
// EngineTextField takes its fixed height from this and its stylesheet from the next three values.
constexpr double fieldHeight = 36;
constexpr double fieldRadius = 4;
constexpr double fieldFontSize = 14;
constexpr double fieldPadding = 10;
constexpr double connButtonWidth = theme::dialog::metrics::pairedButtonWidth;
constexpr double connButtonHeight = theme::dialog::metrics::controlHeight;
// The server dialog's connect button has its own height instead of the theme's controlHeight used
// by connButtonHeight.
constexpr double serverConnButtonHeight = 33;
constexpr double buttonGap = 16;
// The size of the bold label that ImageTextFace draws on every button face.
constexpr double buttonFontSize = 16;
// Gives both the LoadingView's size and the side of the square that ImageTextFace centres the dots
// in.
constexpr double busyDotsSize = 17;

}  // namespace engine_list::look
