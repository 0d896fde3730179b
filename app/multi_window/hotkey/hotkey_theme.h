#pragma once

#include <QRgb>

// The hotkey window's colours and metrics (design units).
namespace theme::hotkey {

namespace colors {
constexpr QRgb background = 0xFF2B2C31;
constexpr QRgb headerFill = 0xFF36373D;
constexpr QRgb rowDivider = 0xFF3C3D43;
constexpr QRgb text = 0xFFFFFFFF;
// White at 60 % opacity: the column titles and a key cell without keys.
constexpr QRgb dimText = 0x99FFFFFF;
constexpr QRgb hint = 0x80FFFFFF;
constexpr QRgb fieldFill = 0xFF414141;
// The selected key cell's frame, left to right.
constexpr QRgb selectedStart = 0xFF00F7F4;
constexpr QRgb selectedEnd = 0xFF5D84FF;
constexpr QRgb checkFill = 0xFF39B0FA;
constexpr QRgb checkEdge = 0x99FFFFFF;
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
constexpr double cellRadius = 5;
constexpr double cellFrame = 1.5;
constexpr double cellMarginH = 12;
constexpr int keyFieldMaxLength = 20;
}  // namespace metrics

// The lists' thin scroll bar on the dark page.
inline constexpr char listScrollBarStyle[] =
    "QScrollBar:vertical{background:transparent;width:6px;margin:0;}"
    "QScrollBar::handle:vertical{background:rgba(255,255,255,70);border-radius:3px;min-height:24px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

}  // namespace theme::hotkey
