#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// Colours and metrics of the animated dropdown. Sizes are plain pixels unless marked as design
// units, which views turn into pixels with sd().
namespace widgets::dropdown_theme {

namespace colors {
constexpr QRgb fieldFill = theme::palette::fieldFill;
constexpr QRgb panelFill = theme::palette::fieldFill;
constexpr QRgb text = theme::palette::textPrimary;
constexpr QRgb hint = 0xFFA7A7A7;
constexpr QRgb icon = theme::palette::white;
constexpr QRgb highlight = theme::palette::menuHighlight;
constexpr QRgb scrollThumb = theme::palette::scrollThumb;
// Black at 8 % opacity.
constexpr QRgb panelShadow = 0x14000000;
}  // namespace colors

namespace metrics {
constexpr double textSize = 16;
constexpr int hintWeight = 400;
constexpr int selectedWeight = 500;
constexpr double fieldCornerRadius = theme::radii::field;
constexpr int fieldPaddingLeft = 16;
// Room the end icon keeps from the right edge: the icon sits centred in a 48-wide end slot.
constexpr int arrowEndInset = 14;
constexpr int arrowSize = 20;
constexpr int headerArrowGap = 12;
constexpr double panelCornerRadius = theme::radii::field;
// From this many listed entries on, the panel stops growing and the list scrolls.
constexpr int scrollingEntryCount = 5;
constexpr int scrollingPanelHeight = 225;
constexpr int emptyListGap = 12;
// The panel area reaches this far beyond the box at the sides and the bottom, for the shadow.
constexpr int panelAreaMargin = 12;
// Shown above the field, the box ends this far below the field's top edge.
constexpr int aboveBoxBottomOffset = 48;
constexpr int itemPaddingH = 8;
constexpr int itemPaddingV = 5;
constexpr int scrollThumbThickness = static_cast<int>(theme::metrics::scrollThumbThickness);
constexpr int scrollThumbRadius = 4;
constexpr int shadowOffsetY = 6;
// Design units.
constexpr double shadowBlur = 8;
constexpr int animationMs = 300;
// With more items than this, the chosen value is left out of the list instead of highlighted.
constexpr int highlightedItemLimit = 3;
}  // namespace metrics

}  // namespace widgets::dropdown_theme
