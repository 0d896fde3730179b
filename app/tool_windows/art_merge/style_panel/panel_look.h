/*
 * Colours and sizes of the style panel as constants: some follow the theme's shared palette, radii
 * and metrics, the rest are fixed ARGB values or design units that callers scale with sd or sdPx.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The style panel's colours and sizes, in design units.
namespace art_merge::look {

constexpr QRgb selectStart = theme::palette::primaryStart;
constexpr QRgb selectEnd = theme::palette::primaryEnd;
constexpr QRgb panelFill = 0xFF2E2E2E;
constexpr QRgb sheetFill = 0xFF383838;
constexpr QRgb tileFill = theme::palette::paneEdge;
constexpr QRgb veil = 0x99000000;
constexpr QRgb hoverVeil = theme::palette::scrim;
constexpr QRgb divider = 0xFF4F4F4F;
constexpr QRgb text = theme::palette::textPrimary;
constexpr QRgb dimText = 0xFFB4B4B4;
constexpr QRgb dialogFill = theme::palette::placeholderFill;
constexpr QRgb helpFill = 0xFF474747;

// The side of a square strip tile; tileSize scales it to pixels.
constexpr double tile = 82;
constexpr double tileRadius = theme::radii::pictureTile;
constexpr double frameWidth = theme::metrics::pictureTileFrame;
constexpr double stripWidth = 830;
constexpr double recordWidth = 980;
constexpr double leftHeight = 104;
constexpr double stylesRightWidth = 401;
constexpr double recordsRightWidth = 218;
constexpr double recordGap = 10;
constexpr double arrowWidth = 22;
constexpr double recordScroll = 410;
constexpr double tileFont = 12;

constexpr double sheetHeight = 430;
constexpr double sheetPanelWidth = 826;
constexpr double sheetPanelHeight = 320;
constexpr double sheetLeft = 17;
constexpr double sheetBelow = 110;
constexpr double gridTileHeight = 110;
// A category name of at most two characters gets a short tab, any longer name (or none) a long
// one, as tagBarWidth sums them.
constexpr double shortTab = 36;
constexpr double longTab = 250;
constexpr double tabHeight = 36;
constexpr double indicatorRadius = 5;
constexpr double indicatorHeight = 4;
constexpr double shadowHeight = 100;
// The sheet lays its bottom shadow over the grid only once the current category holds at least
// this many styles.
constexpr int shadowFromCount = 15;

}  // namespace art_merge::look
