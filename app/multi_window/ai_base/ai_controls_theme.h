#pragma once

#include <QRgb>

#include "app/ui/theme/theme.h"

// The creative tool windows' controls: their colours and sizes (design units).
namespace theme::ai_controls {

namespace colors {
constexpr QRgb gradientStart = theme::colors::primaryGradientStart;
constexpr QRgb gradientEnd = theme::colors::primaryGradientEnd;
constexpr QRgb greyStart = theme::colors::negativeGradientStart;
constexpr QRgb greyEnd = theme::colors::negativeGradientEnd;
constexpr QRgb greyText = theme::colors::negativeButtonText;
// The part of the progress button the progress has not reached.
constexpr QRgb progressRest = 0xFF414141;
constexpr QRgb barTrack = 0xFF535353;
constexpr QRgb barFill = 0xFF39B0FA;
constexpr QRgb loadingFrame = 0xFF333333;
// Dark grey at half opacity over the blurred picture.
constexpr QRgb loadingVeil = 0x80333333;
// Black at half opacity.
constexpr QRgb speedBanner = 0x80000000;
constexpr QRgb link = 0xFF2AC4F9;
constexpr QRgb tabBar = 0xFF3A3A3A;
constexpr QRgb tabSelected = 0xFF535353;
constexpr QRgb tabLine = 0xFF5C5C5C;
constexpr QRgb mainButtonFill = 0xFF6B6B6B;
constexpr QRgb mainButtonBorder = 0xFF8E8E8E;
}  // namespace colors

namespace metrics {
constexpr double pillRadius = 50;
constexpr double generateWidth = 198;
constexpr double generateHeight = 50;
constexpr double generateTextSize = 17;
constexpr double spinnerSize = 11;
constexpr double spinnerGap = 4;
constexpr double insertWidth = 196;
constexpr double insertHeight = 51;
constexpr double insertTextSize = 20;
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
