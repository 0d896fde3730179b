/*
 * Maps design-unit sizes and theme colours onto the shared text styles and CommonButton,
 * converting sizes through sd and colours through themeColor.
 */
#include "app/widgets/dialogs/dialog_style.h"

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"

namespace dialogs {

widgets::TextStyle regularText(double size, QRgb color) {
  return widgets::Font_Regular_400(widgets::themeColor(color), sd(size));
}

widgets::TextStyle semiboldText(double size, QRgb color) {
  return widgets::Font_Semibold_600({.color = widgets::themeColor(color), .fontSize = sd(size)});
}

// Two stops, start then end, for a gradient fill; secondaryFill gives one stop.
std::vector<QColor> primaryFill() {
  return {widgets::themeColor(theme::colors::primaryGradientStart),
          widgets::themeColor(theme::colors::primaryGradientEnd)};
}

std::vector<QColor> secondaryFill() { return {widgets::themeColor(theme::dialog::colors::secondaryButton)}; }

QWidget* commonButton(const QString& text, const std::vector<QColor>& fills, QSizeF size, double textSize,
                      std::function<void()> onTap) {
  // Height and width are converted separately; the text is semibold at the default dialog colour.
  QWidget* button = widgets::ButtonWidgets::CommonButton(text, fills, {}, sd(size.height()), std::move(onTap),
                                                         semiboldText(textSize), sd(size.width()));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace dialogs
