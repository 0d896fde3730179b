#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/theme/theme.h"
#include "app/widgets/fonts/font_style.h"

// The dialogs' text styles and buttons, in design units, over the shared styles and buttons.
namespace dialogs {

widgets::TextStyle regularText(double size, QRgb color = theme::dialog::colors::text);
widgets::TextStyle semiboldText(double size, QRgb color = theme::dialog::colors::text);

// The primary gradient, and the single grey of a secondary button.
std::vector<QColor> primaryFill();
std::vector<QColor> secondaryFill();

// ButtonWidgets.CommonButton of `size` with `fills` and no border, its text white and semibold.
QWidget* commonButton(const QString& text, const std::vector<QColor>& fills, QSizeF size, double textSize,
                      std::function<void()> onTap);

}  // namespace dialogs
