/*
 * Lists the advanced settings screen's colours, each taken from the shared palette, and its sizes
 * in design units. The view scales these sizes when it builds the grid of panels, the fields,
 * sliders and step buttons, and the help strip at the bottom.
 */
#pragma once

#include <QRgb>

#include "app/theme/theme.h"

// The advanced settings screen's sizes (design units) and colours, the colours taken from the palette.
namespace sd_advance::look {

constexpr QRgb pageFill = theme::palette::pageBackground;
constexpr QRgb boxFill = theme::palette::fieldFill;
constexpr QRgb text = theme::palette::textPrimary;
constexpr QRgb hint = theme::palette::textHint;
constexpr QRgb sliderActive = theme::palette::menuHighlight;
constexpr QRgb sliderTrack = theme::palette::secondaryButton;
constexpr QRgb sliderThumb = theme::palette::white;
constexpr QRgb helpFill = theme::palette::barFill;

constexpr double sidePadding = 30;
constexpr double topPadding = 22;
constexpr double columnGap = 40;
constexpr double rowGap = 22;
constexpr double titleGap = 8;
// Fields, dropdown boxes, sliders and the step-button column all use boxHeight, so the parts of
// one row line up.
constexpr double boxHeight = 36;
constexpr double boxRadius = theme::radii::field;
constexpr double menuMaxHeight = 240;
constexpr double fieldWidth = 56;
constexpr double fieldFontSize = 14;
constexpr double stepButtonWidth = 20;
constexpr double stepIconSize = 12;
constexpr double sliderGap = 14;
constexpr double sliderTrackHeight = 4;
constexpr double sliderThumbSize = 14;
constexpr double resetIconSize = 20;
constexpr double helpHeight = 34;
constexpr double helpBottom = 18;
constexpr double helpFontSize = 13;
constexpr double helpPaddingH = 16;
constexpr double helpImageHeight = 24;

}  // namespace sd_advance::look
