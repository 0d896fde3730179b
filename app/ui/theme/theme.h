#pragma once

#include <QRgb>

// The one place views take colours, radii and metrics from. Metrics are design units; views turn
// them into pixels with sd().
namespace theme {

namespace colors {
constexpr QRgb transparent = 0x00000000;
constexpr QRgb white = 0xFFFFFFFF;
// Black at 80 % opacity.
constexpr QRgb toastBackground = 0xCC000000;
constexpr QRgb toastText = white;
// Black at half opacity: the default dialog mask.
constexpr QRgb dialogMask = 0x80000000;
constexpr QRgb loadingDots = 0xFF39B0FA;
}  // namespace colors

namespace radii {
constexpr double toast = 16;
}  // namespace radii

namespace metrics {
constexpr double toastMaxWidth = 360;
constexpr double toastBottomMargin = 50;
constexpr double toastPaddingH = 16;
constexpr double toastPaddingV = 10;
constexpr double centerToastPaddingH = 12;
constexpr double centerToastPaddingV = 8;
constexpr double toastFontSize = 16;
// Line height as a multiple of the font size.
constexpr double toastLineHeight = 0.9;
constexpr double loadingSize = 30;
}  // namespace metrics

}  // namespace theme
