/*
 * Holds the prompt-word editor's colours and sizes as compile-time constants read by its views.
 * Most colours name theme palette entries; the sizes are design units that the views pass through
 * sd or sdPx before use. Several values are coupled: the list starts where the sub tab row ends.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The prompt-word editor's sizes (design units) and colours.
namespace prompt_word::look {

constexpr QRgb pageFill = theme::palette::pageBackground;
constexpr QRgb boxFill = theme::palette::fieldFill;
constexpr QRgb frameLine = theme::palette::secondaryButton;
constexpr QRgb text = theme::palette::textPrimary;
constexpr QRgb hint = theme::palette::textHint;
constexpr QRgb searchFill = theme::palette::white;
constexpr QRgb searchText = theme::palette::placeholderFill;
constexpr QRgb wordFill = 0xFF626262;
constexpr QRgb chipFill = theme::palette::sunkenFill;
constexpr QRgb resultBoxFill = theme::palette::insetFill;
constexpr QRgb resultShadow = theme::palette::menuShadow;
constexpr QRgb tabBarFill = theme::palette::barFill;
constexpr QRgb hiddenBoxFill = 0xF0222222;
constexpr QRgb spinner = theme::palette::menuHighlight;
// Left to right on buttons and chosen words, top to bottom on the chosen main tab.
constexpr QRgb accentStart = theme::palette::accentStart;
constexpr QRgb accentEnd = theme::palette::accentEnd;

constexpr double margin = 10;
constexpr double paneGap = 10;
constexpr double searchHeight = 40;
constexpr double searchIcon = 20;
constexpr double searchFontSize = 15;
constexpr double tabRowHeight = 40;
// The sub tab row starts 10 below the 40 high main row.
constexpr double subRowTop = 50;
// Equals subRowTop plus tabRowHeight: 50 + 40 = 90.
constexpr double listTop = 90;
// The list is at most window height minus this, so a window 845 high gives at most 600.
constexpr double listBottomReserve = 245;
constexpr double tabFontSize = 17;
constexpr double tabPaddingH = 14;
constexpr double tabMaxTextWidth = 200;
// Height of each tab and of the main bar, which is centred in its 40 high row at (40 - 30) / 2 = 5
// from the top.
constexpr double tabLineHeight = 30;
constexpr double moreMarkWidth = 24;
// Used both for the chosen sub tab's underline and for the blank space under the others, so all
// sub tabs stand equally high.
constexpr double underlineHeight = 4;
constexpr double radius = 6;
constexpr double itemGap = 16;
constexpr double itemPadding = 8;
constexpr double weightCell = 18;
constexpr double nameFontSize = 15;
constexpr double keyFontSize = 14;
constexpr double resultFontSize = 18;
constexpr double minFontSize = 12;
constexpr int maxTextLines = 10;
// Subtracted from two thirds of the window width to get the widest a tile's texts may be.
constexpr double wordTextReserve = 152;
constexpr double resultBoxHeight = 350;
constexpr double resultBoxReserve = 51;
constexpr double kindTabWidth = 110;
constexpr double kindTabHeight = 36;
constexpr double kindFontSize = 16;
constexpr double promptFontSize = 15;
constexpr double counterFontSize = 13;
constexpr double clearIcon = 18;
constexpr double chipFontSize = 16;
constexpr double chipReserve = 65;
constexpr double chipIcon = 16;
constexpr double chipGap = 10;
constexpr double buttonRowHeight = 114;
constexpr double copyWidth = 146;
constexpr double copyHeight = 43;
constexpr double useWidth = 208;
constexpr double useHeight = 40;
constexpr double buttonFontSize = 17;
constexpr double buttonGap = 24;
constexpr double retryWidth = 160;
constexpr double retryHeight = 35;
constexpr double failFontSize = 15;
constexpr double spinnerSize = 30;
constexpr double noSearchImage = 90;

}  // namespace prompt_word::look
