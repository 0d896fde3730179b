#pragma once

#include <QStringList>

namespace app_assets {

// The family the application's default text style asks for.
inline constexpr char kComicNeueFamily[] = "ComicNeue";
// The family of the regular and semibold text styles. No file of it ships: where the system has
// none, the CJK families below stand in (Noto CJK on Linux, the system faces on Windows and macOS).
inline constexpr char kPingFangFamily[] = "PingFang-SC-Regular";

// The families tried, in order, for characters a style's own family lacks.
QStringList cjkFallbackFamilies();

// Registers the bundled font files with QFontDatabase and lets the family "ComicNeue" resolve to
// the family the files declare ("Comic Neue"), and "PingFang-SC-Regular" to the system's CJK
// face. Call once at start-up, after the QGuiApplication exists. Answers the families registered;
// empty when no file could be loaded.
QStringList registerAppFonts();

}  // namespace app_assets
