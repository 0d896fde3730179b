#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The canvas-extension editor's colours and sizes (design units).
namespace crop_image::look {

constexpr QRgb editorBackground = theme::palette::fieldFill;
constexpr QRgb frameOutline = 0xFF3DADFC;
constexpr QRgb handleFill = frameOutline;
constexpr QRgb imageOutline = 0xFF000000;
constexpr QRgb cornerDot = imageOutline;
constexpr QRgb checkerBase = theme::palette::white;
constexpr QRgb checkerCell = 0xFFCCCCCC;
// What the engine sees around the picture: the mask marks the picture black on white, the canvas
// shows the picture on a neutral grey. These are the engine's input, not the product's colours, so
// they stay apart from the palette.
constexpr QRgb maskPicture = 0xFF000000;
constexpr QRgb maskCanvas = 0xFFFFFFFF;
constexpr QRgb captureCanvas = 0xFF717171;
// A picture that cannot be read still shows where it lies.
constexpr QRgb missingPicture = 0xFF717171;

constexpr double frameOutlineWidth = 2;
constexpr double imageOutlineWidth = 1;
constexpr double checkerCellSize = 5;
constexpr double handleRadius = 10;
// Hit areas are larger than what they show, so thin bars and small dots are easy to catch.
constexpr double handleHitGrowth = 10;
constexpr double cornerHitGrowth = 5;
constexpr double tipSize = 20;
constexpr double tipInset = 7;

}  // namespace crop_image::look
