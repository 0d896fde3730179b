#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The style-fusion window's colours and sizes (design units).
namespace theme::art_merge {

namespace colors {
constexpr QRgb page = palette::workspaceBackground;
constexpr QRgb paneFill = 0xFF353535;
constexpr QRgb paneBorder = palette::paneEdge;
constexpr QRgb label = 0xFFBDBDBD;
constexpr QRgb hint = palette::textHintSolid;
// Over the style picture.
constexpr QRgb chooseVeil = palette::scrim;
// Grey at half opacity over the result.
constexpr QRgb insertVeil = 0x80535353;
constexpr QRgb frame = palette::white;
constexpr QRgb placeholderPanel = palette::sunkenFill;
}  // namespace colors

namespace metrics {
constexpr double panelHeight = 150;
constexpr double paneGap = 12;
constexpr double pageMargin = 12;
constexpr double paneRadius = 8;
constexpr double labelSize = 14;
constexpr double labelInset = 12;
constexpr double iconSize = 24;
constexpr double badgeSize = 32;
constexpr double styleSide = 311;
constexpr double resultSide = 682;
constexpr double chooseWidth = 150;
constexpr double chooseHeight = 40;
constexpr double chooseTextSize = 15;
constexpr double insertIconSize = 48;
constexpr double insertTextSize = 16;
constexpr double placeholderImage = 120;
constexpr double placeholderTitleSize = 20;
constexpr double placeholderTextSize = 14;
constexpr double toolGap = 12;
// The pictures take this share of their half of the left pane.
constexpr double pictureShare = 0.9;
}  // namespace metrics

}  // namespace theme::art_merge
