/*
 * Colours of the canvas-extension window as ARGB QRgb values, most of them taken from the shared
 * theme palette, and its sizes in design units. The view scales each size with sd or sdPx where it
 * uses it, so these numbers never depend on the screen's density.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The canvas-extension window's colours and sizes (design units).
namespace crop_image::look {

constexpr QRgb background = theme::palette::workspaceBackground;
constexpr QRgb editorBorder = 0xFF1E1E1E;
constexpr QRgb editorFill = theme::palette::fieldFill;
// Black at 180 of 255 over everything but the part the guide points at.
constexpr QRgb guideBand = 0xB4000000;
constexpr QRgb guideText = theme::palette::textPrimary;
// 0xFF383838 at half opacity over the result while the pointer is on it.
constexpr QRgb resultVeil = 0x80383838;
constexpr QRgb pillFill = 0xCC383838;
constexpr QRgb white = theme::palette::white;
constexpr QRgb promptBox = theme::palette::pageBackground;
constexpr QRgb promptHint = theme::palette::textHint;
constexpr QRgb divider = theme::palette::paneEdge;
constexpr QRgb placeholderFill = theme::palette::placeholderFill;
constexpr QRgb hoverVeil = theme::palette::scrim;
constexpr QRgb selectStart = theme::palette::primaryStart;
constexpr QRgb selectEnd = theme::palette::primaryEnd;

// The body's margin on all four sides, around both the editor area and the panel.
constexpr double contentInset = 9;
constexpr double editorBorderWidth = 1;
// The panel's fixed height; the editor area takes whatever height remains.
constexpr double panelHeight = 147;
// Spacing between the editor area and the panel.
constexpr double panelGap = 12;
constexpr double panelAreaHeight = 102;

// The result's inset from the left, right and top of the editor area.
constexpr double resultInsetSide = 11;
// Room kept under the result's box for the generate-again pill and the download icon.
constexpr double resultInsetBottom = 60;
// Also sets the insert area's height, which is this size plus 30.
constexpr double insertIconSize = 34;
constexpr double insertTextSize = 16;
// The pill's minimum width; a longer text makes the pill wider.
constexpr double againWidth = 124;
constexpr double againHeight = 30;
// Distance of the pill and the download icon from the result view's bottom edge, and of the icon
// from its right edge.
constexpr double againMargin = 13;
constexpr double againIconSize = 16;
constexpr double againPadding = 12;
constexpr double againTextSize = 14;
constexpr double downloadSize = 30;

// Gap from the top of the band below the uncovered part to the instruction text.
constexpr double guideTop = 18;
constexpr double guideTextSize = 16;
// Gap between the instruction text and the guide's button.
constexpr double guideGap = 16;
constexpr double guideButtonWidth = 150;
constexpr double guideButtonHeight = 48;
constexpr double guideButtonRadius = 24;

constexpr double settingsSideWidth = 392;
constexpr double historySideWidth = 220;
constexpr double advancedWidth = 161;
constexpr double advancedHeight = 50;
constexpr double advancedRightMargin = 12;
constexpr double promptRadius = 6;
constexpr double promptTabWidth = 72;
constexpr double promptTabHeight = 24;
constexpr double promptTextSize = 14;
constexpr double promptIconSize = 24;
constexpr double tileSize = 84;
constexpr double tileGap = 10;
constexpr double tileRadius = theme::radii::pictureTile;
constexpr double tileBorder = theme::metrics::pictureTileFrame;
constexpr double tileDeleteSize = 14;
constexpr double tileTextSize = 13;
constexpr double arrowStep = 500;
constexpr int arrowAnimationMs = 300;

}  // namespace crop_image::look
