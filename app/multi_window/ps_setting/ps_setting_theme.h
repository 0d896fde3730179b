#pragma once

#include <QRgb>

// The Photoshop settings window's colours and metrics (design units).
namespace theme::ps_setting {

namespace colors {
constexpr QRgb background = 0xFF2B2C31;
constexpr QRgb tileBody = 0xFF3C3D43;
// The current tile's frame, left to right.
constexpr QRgb currentFrameStart = 0xFF00F7F4;
constexpr QRgb currentFrameEnd = 0xFF5D84FF;
// The "current" badge, left to right.
constexpr QRgb badgeStart = 0xFF4B9BFD;
constexpr QRgb badgeEnd = 0xFF5B87FF;
constexpr QRgb text = 0xFFFFFFFF;
// White at half opacity: hints of the dialog's boxes.
constexpr QRgb hint = 0x80FFFFFF;
constexpr QRgb link = 0xFF2AC4F9;
constexpr QRgb dialogPanel = 0xFF535353;
constexpr QRgb field = 0xFF414141;
}  // namespace colors

namespace metrics {
constexpr double listMargin = 10;
constexpr double tileSpacing = 10;
constexpr double tileHeight = 63;
constexpr double tileRadius = 7;
constexpr double tileFrame = 2;
constexpr double tilePaddingH = 14;
constexpr double tileNameSize = 14;
constexpr double tilePathSize = 12;
constexpr double editIconSize = 14;
constexpr double badgeTextSize = 11;
constexpr double badgePaddingH = 8;
constexpr double badgeHeight = 18;
constexpr double addButtonSideInset = 155;
constexpr double addButtonHeight = 50;
constexpr double addButtonTextSize = 20;
constexpr double addButtonBottom = 20;

constexpr double dialogWidth = 377;
constexpr double dialogHeight = 347;
constexpr double dialogRadius = 8;
constexpr double dialogPaddingH = 24;
constexpr double sectionTextSize = 16;
constexpr double sectionTopGap = 18;
constexpr double sectionFieldGap = 10;
constexpr double fieldHeight = 44;
constexpr double fieldRadius = 5;
constexpr double fieldPaddingH = 12;
constexpr double fieldTextSize = 14;
constexpr double fileIconWidth = 14;
constexpr double fileIconHeight = 12;
constexpr double buttonRowGap = 30;
constexpr double buttonWidth = 133;
constexpr double buttonHeight = 44;
constexpr double buttonTextSize = 20;
constexpr double buttonSpacing = 24;
}  // namespace metrics

// The lists' thin scroll bar on the dark page.
inline constexpr char listScrollBarStyle[] =
    "QScrollBar:vertical{background:transparent;width:6px;margin:0;}"
    "QScrollBar::handle:vertical{background:rgba(255,255,255,70);border-radius:3px;min-height:24px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

}  // namespace theme::ps_setting
