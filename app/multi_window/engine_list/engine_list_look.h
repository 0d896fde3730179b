/*
 * Fixed ARGB colours and design-unit sizes for the engine list window, its cards and the engine
 * connection dialog; each is a compile-time constant, so a change reaches every place that reads
 * it.
 */
#pragma once

#include <QRgb>

// Colours and sizes (design units) of the engine list window and the engine connection dialog.
namespace engine_list::look {

constexpr QRgb pageBackground = 0xFF535353;
// Holds the same value as pageBackground; changing only one sets them apart.
constexpr QRgb panelBackground = 0xFF535353;
constexpr QRgb cardBody = 0xFF2B2C31;
constexpr QRgb currentGradientStart = 0xFF00F7F4;
constexpr QRgb currentGradientEnd = 0xFF5D84FF;
constexpr QRgb link = 0xFF2AC4F9;
constexpr QRgb inactiveText = 0xFF696969;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb hostLine = 0xFFB0B0B0;
constexpr QRgb fieldFill = 0xFF3C3C3C;
// Holds the same value as white but can be changed on its own.
constexpr QRgb fieldText = 0xFFFFFFFF;
constexpr QRgb fieldHint = 0xFF8A8A8A;
constexpr QRgb busyDots = 0xFF39B0FA;

// The window.
constexpr double gridMargin = 10;
constexpr double addButtonHeight = 50;
constexpr double addButtonInset = 155;
constexpr double addButtonFontSize = 20;
constexpr double addButtonTop = 12;
constexpr double linkFontSize = 13;
constexpr double linkTop = 8;
constexpr double linkBottom = 14;

// The cards.
constexpr double cardWidth = 340;
constexpr double cardHeight = 64;
constexpr double cardRadius = 7;
constexpr double cardBorder = 1.2;
constexpr double cardSpacing = 10;
constexpr double cardIconSize = 48;
// Twice cardPadding taken from cardHeight, 64 - 16, leaves 48, the value of cardIconSize.
constexpr double cardPadding = 8;
constexpr double cardNameFontSize = 14;
constexpr double cardHostFontSize = 12;
constexpr double editIconSize = 14;

// The dialog.
constexpr double dialogRadius = 8;
constexpr double sdDialogWidth = 349;
constexpr double sdDialogHeight = 421;
// Narrower than sdDialogWidth, 233 against 349; no height is given for it here.
constexpr double serverDialogWidth = 233;
constexpr double dialogPadding = 20;
constexpr double titleFontSize = 14;
constexpr double titleGap = 8;
constexpr double sectionGap = 14;
constexpr double fieldHeight = 36;
constexpr double fieldRadius = 4;
constexpr double fieldFontSize = 14;
constexpr double fieldPadding = 10;
constexpr double connButtonWidth = 133;
constexpr double connButtonHeight = 44;
constexpr double serverConnButtonHeight = 33;
constexpr double buttonGap = 16;
constexpr double buttonFontSize = 16;
constexpr double busyDotsSize = 17;

}  // namespace engine_list::look
