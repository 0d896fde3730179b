#pragma once

#include <QColor>

// Every colour, metric and duration of the console screen, kept in one place until the app theme
// takes them over. Metrics are logical pixels.
namespace log_wrapper::console_theme {

inline constexpr QRgb kPageColor = 0xFFFFFFFF;
inline constexpr QRgb kBarIconColor = 0xDE000000;
inline constexpr QRgb kBarPressedColor = 0x1F000000;
inline constexpr QRgb kClearTextColor = 0xFFF44336;
inline constexpr QRgb kEmptyTextColor = 0xDE000000;
inline constexpr QRgb kErrorColor = 0xFFF44336;
inline constexpr QRgb kWarnColor = 0xFFFFC107;
inline constexpr QRgb kInfoColor = 0xFF2196F3;
inline constexpr QRgb kDebugColor = 0xFF4CAF50;
inline constexpr QRgb kSeparatorColor = 0xFFFF9800;
inline constexpr QRgb kScrimColor = 0x8A000000;
inline constexpr QRgb kBottomMessageColor = 0xFF323232;
inline constexpr QRgb kBottomMessageTextColor = 0xFFFFFFFF;

inline constexpr int kSheetTopGap = 40;
inline constexpr int kBarHeight = 48;
inline constexpr int kBarButtonSize = 40;
inline constexpr int kBarIconSize = 24;
inline constexpr int kBarSidePadding = 4;
inline constexpr int kClearFontPx = 16;
inline constexpr int kClearHorizontalPadding = 12;
inline constexpr int kSeparatorThickness = 1;
inline constexpr int kSeparatorMargin = 12;
inline constexpr int kBottomMessageHeight = 48;
inline constexpr int kBottomMessageFontPx = 14;
inline constexpr int kBottomMessagePadding = 16;

inline constexpr double kInitialFontSize = 14;
inline constexpr double kMinFontSize = 4;
inline constexpr double kMaxFontSize = 30;
inline constexpr double kFontStep = 2;
// The list's inner margin follows the font size, this much smaller.
inline constexpr double kInnerMarginBelowFont = 2;

inline constexpr int kLongPressMs = 500;
inline constexpr int kCopiedMessageMs = 4000;
inline constexpr int kScrollAnimationMs = 300;
inline constexpr int kSheetRiseMs = 250;

}  // namespace log_wrapper::console_theme

namespace log_wrapper {

// The console's waits, real values by default; tests shorten them.
struct ConsoleTiming {
  int longPressMs = console_theme::kLongPressMs;
  int copiedMessageMs = console_theme::kCopiedMessageMs;
  int scrollAnimationMs = console_theme::kScrollAnimationMs;
  int sheetRiseMs = console_theme::kSheetRiseMs;
};

}  // namespace log_wrapper
