#pragma once

#include <QStringList>

namespace app_assets {

// The family the application's default text style asks for.
inline constexpr char kComicNeueFamily[] = "ComicNeue";

// Registers the bundled font files with QFontDatabase and lets the family "ComicNeue" resolve to
// the family the files declare ("Comic Neue"). Call once at start-up, after the QGuiApplication
// exists. Answers the families registered; empty when no file could be loaded.
QStringList registerAppFonts();

}  // namespace app_assets
