#pragma once

#include <functional>

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/widgets/dialogs/dialog_kit.h"

// The dialogs' text styles and pill buttons, in one place so they follow the shared ones.
namespace dialogs {

// Regular (400) and semibold (drawn at 500) texts of the application's family.
DialogTextStyle regularText(double size, QRgb color = theme::dialog::colors::text);
DialogTextStyle semiboldText(double size, QRgb color = theme::dialog::colors::text);

// The primary gradient, and the single grey of a secondary button.
QList<QColor> primaryFill();
QList<QColor> secondaryFill();

// A pill-shaped button of `size` with `fills` (one colour: solid; two: left-to-right gradient) and
// a centred white semibold text of `textSize`.
QWidget* commonButton(const QString& text, const QList<QColor>& fills, QSizeF size, double textSize,
                      std::function<void()> onTap);

}  // namespace dialogs
