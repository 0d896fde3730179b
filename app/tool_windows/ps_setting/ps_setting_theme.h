/*
 * Gathers the colours and design-unit metrics of the Photoshop settings window. The window has a
 * scrolling list of tiles, with a gradient frame and badge on the current tile and an add button
 * at the bottom, plus a fixed-size dialog of sectioned fields above a pair of buttons. Most values
 * come from the shared palette and from the list-window and dialog metrics, so they follow those;
 * only the literal numbers here belong to this window alone.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The Photoshop settings window's colours and metrics (design units).
namespace theme::ps_setting {

namespace colors {
constexpr QRgb background = palette::windowBackground;
constexpr QRgb tileBody = palette::windowTile;
// The current tile's frame, left to right.
constexpr QRgb currentFrameStart = palette::accentStart;
constexpr QRgb currentFrameEnd = palette::accentEnd;
// The "current" badge, left to right.
constexpr QRgb badgeStart = 0xFF4B9BFD;
constexpr QRgb badgeEnd = 0xFF5B87FF;
constexpr QRgb text = palette::textPrimary;
// Hints of the dialog's boxes.
constexpr QRgb hint = palette::textHint;
constexpr QRgb link = palette::link;
constexpr QRgb dialogPanel = palette::pageBackground;
constexpr QRgb field = palette::fieldFill;
}  // namespace colors

namespace metrics {
constexpr double listMargin = list_window::margin;
constexpr double tileSpacing = list_window::cardSpacing;
constexpr double tileHeight = 63;
constexpr double tileRadius = list_window::cardRadius;
constexpr double tileFrame = 2;
constexpr double tilePaddingH = 14;
constexpr double tileNameSize = list_window::cardNameSize;
constexpr double tilePathSize = list_window::cardDetailSize;
constexpr double editIconSize = list_window::editIconSize;
constexpr double badgeTextSize = 11;
constexpr double badgePaddingH = 8;
constexpr double badgeHeight = 18;
constexpr double addButtonSideInset = list_window::addButtonSideInset;
constexpr double addButtonHeight = list_window::addButtonHeight;
constexpr double addButtonTextSize = list_window::addButtonTextSize;
constexpr double addButtonBottom = 20;

// The dialog has a fixed size in design units, so its sections, fields, gaps and button row must
// still fit when any of the metrics below change.
constexpr double dialogWidth = 377;
constexpr double dialogHeight = 347;
constexpr double dialogRadius = dialog::metrics::radius;
constexpr double dialogPaddingH = 24;
constexpr double sectionTextSize = 16;
constexpr double sectionTopGap = 18;
constexpr double sectionFieldGap = 10;
constexpr double fieldHeight = dialog::metrics::controlHeight;
constexpr double fieldRadius = radii::field;
constexpr double fieldPaddingH = 12;
constexpr double fieldTextSize = 14;
constexpr double fileIconWidth = 14;
constexpr double fileIconHeight = 12;
constexpr double buttonRowGap = 30;
constexpr double buttonWidth = dialog::metrics::pairedButtonWidth;
constexpr double buttonHeight = dialog::metrics::controlHeight;
constexpr double buttonTextSize = dialog::metrics::buttonTextSize;
constexpr double buttonSpacing = 24;
}  // namespace metrics

// This is a reference bound to the list window's scroll bar style, not a copy, so both lists share
// one style object.
inline constexpr const auto& listScrollBarStyle = list_window::scrollBarStyle;

}  // namespace theme::ps_setting
