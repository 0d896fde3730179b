#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The hotkey window's colours and metrics (design units).
namespace theme::hotkey {

namespace colors {
constexpr QRgb background = palette::windowBackground;
constexpr QRgb headerFill = 0xFF36373D;
constexpr QRgb rowDivider = palette::windowTile;
constexpr QRgb text = palette::textPrimary;
// The column titles and a key cell without keys.
constexpr QRgb dimText = palette::textSecondary;
constexpr QRgb hint = palette::textHint;
constexpr QRgb fieldFill = palette::fieldFill;
// The selected key cell's frame, left to right.
constexpr QRgb selectedStart = palette::accentStart;
constexpr QRgb selectedEnd = palette::accentEnd;
constexpr QRgb checkFill = palette::activeIndicator;
constexpr QRgb checkEdge = dimText;
}  // namespace colors

namespace metrics {
constexpr double headerHeight = 40;
constexpr double rowHeight = 44;
constexpr double sidePadding = 16;
constexpr double textSize = 14;
constexpr double headerTextSize = 14;
constexpr double checkSize = 16;
constexpr double checkRadius = 3;
constexpr double cellHeight = 32;
constexpr double cellRadius = radii::field;
constexpr double cellFrame = 1.5;
constexpr double cellMarginH = 12;
constexpr int keyFieldMaxLength = 20;
}  // namespace metrics

inline constexpr const auto& listScrollBarStyle = list_window::scrollBarStyle;

}  // namespace theme::hotkey
