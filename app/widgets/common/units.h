#pragma once

#include <cmath>

#include <QColor>
#include <QRgb>

#include "app/plateform_adapter/screen_adapter2.h"

namespace widgets {

// A design value as whole logical pixels, for widget sizes and layout spacings.
inline int sdPx(double designValue) { return static_cast<int>(std::lround(sd(designValue))); }

// A theme colour as the QColor painters take.
inline QColor themeColor(QRgb value) { return QColor::fromRgba(value); }

}  // namespace widgets
