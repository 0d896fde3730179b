#include "app/widgets/dropdown/dropdown_text_style.h"

#include "app/widgets/dropdown/dropdown_theme.h"

namespace widgets {

DropdownTextStyle DropdownTextStyle::mergedOver(const DropdownTextStyle& base) const {
  DropdownTextStyle merged = base;
  if (color) merged.color = color;
  if (fontSize) merged.fontSize = fontSize;
  if (fontWeight) merged.fontWeight = fontWeight;
  if (fontFamilies) merged.fontFamilies = fontFamilies;
  return merged;
}

QFont DropdownTextStyle::font(const QFont& family) const {
  QFont font = family;
  if (fontFamilies) font.setFamilies(*fontFamilies);
  font.setPixelSize(qMax(1, qRound(fontSize.value_or(dropdown_theme::metrics::textSize))));
  font.setWeight(QFont::Weight(qBound(1, fontWeight.value_or(QFont::Normal), 1000)));
  return font;
}

QColor DropdownTextStyle::colorOrDefault() const {
  return color.value_or(QColor::fromRgba(dropdown_theme::colors::text));
}

}  // namespace widgets
