/*
 * Holds the creative tool windows' control colours and sizes as compile-time constants. Most
 * colours are aliases of the shared palette, so a palette change reaches them; the veil, the tab
 * line and the main button's fill and border keep fixed ARGB values. Sizes are plain doubles in
 * design units.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The creative tool windows' controls: their colours and sizes (design units).
namespace theme::ai_controls {

namespace colors {
constexpr QRgb gradientStart = palette::primaryStart;
constexpr QRgb gradientEnd = palette::primaryEnd;
constexpr QRgb greyStart = palette::negativeStart;
constexpr QRgb greyEnd = palette::negativeEnd;
constexpr QRgb greyText = palette::textInactive;
// The part of the progress button the progress has not reached.
constexpr QRgb progressRest = palette::fieldFill;
constexpr QRgb barTrack = palette::pageBackground;
constexpr QRgb barFill = palette::activeIndicator;
constexpr QRgb loadingFrame = palette::placeholderFill;
// Dark grey at half opacity over the blurred picture.
constexpr QRgb loadingVeil = 0x80333333;
constexpr QRgb speedBanner = palette::scrim;
constexpr QRgb link = palette::link;
constexpr QRgb tabBar = palette::insetFill;
constexpr QRgb tabSelected = palette::pageBackground;
constexpr QRgb tabLine = 0xFF5C5C5C;
constexpr QRgb mainButtonFill = 0xFF6B6B6B;
constexpr QRgb mainButtonBorder = 0xFF8E8E8E;
}  // namespace colors

namespace metrics {
// Taken from the shared radii rather than fixed here, so a change to the theme's pill radius
// reaches these controls too.
constexpr double pillRadius = radii::pill;
constexpr double generateWidth = 198;
constexpr double generateHeight = 50;
constexpr double generateTextSize = 17;
constexpr double spinnerSize = 11;
constexpr double spinnerGap = 4;
constexpr double insertWidth = 196;
constexpr double insertHeight = 51;
// The only text size here taken from the theme-wide metrics; every other text size in this block
// is a fixed number.
constexpr double insertTextSize = theme::metrics::primaryButtonFontSize;
constexpr double loadingPictureWidth = 61;
constexpr double loadingPictureHeight = 67;
constexpr double statusTextSize = 17;
constexpr double statusGap = 10;
constexpr double barWidth = 198;
constexpr double barHeight = 17;
constexpr double barTextSize = 14;
constexpr double cancelGap = 16;
constexpr double cancelTextSize = 16;
constexpr double blurSigma = 10;
constexpr double bannerWidth = 250;
constexpr double bannerHeight = 36;
constexpr double bannerRadius = 18;
constexpr double bannerBottom = 27;
constexpr double bannerTextSize = 16;
constexpr double bannerGap = 5;
constexpr double tabHeight = 41;
constexpr double tabPadding = 18;
constexpr double tabTextSize = 17;
constexpr double arrowWidth = 21;
constexpr double arrowSpace = 20;
constexpr double mainButtonTextSize = 20;
constexpr double mainButtonLineHeight = 1.2;
}  // namespace metrics

}  // namespace theme::ai_controls
