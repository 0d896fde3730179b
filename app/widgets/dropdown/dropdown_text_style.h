#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QStringList>

namespace widgets {

// A partial text style: a property left unset falls through to the style it is merged over.
struct DropdownTextStyle {
  std::optional<QColor> color;
  // Unscaled pixels.
  std::optional<double> fontSize;
  // 100..900, as QFont::Weight counts.
  std::optional<int> fontWeight;
  // The families the text is set in, with their fallbacks; unset: those of the widget drawing it.
  std::optional<QStringList> fontFamilies;

  // This style with every property it leaves unset taken from `base`.
  DropdownTextStyle mergedOver(const DropdownTextStyle& base) const;
  // `family` supplies what the style leaves unset (the families, hinting).
  QFont font(const QFont& family) const;
  // Text on the dropdown's dark fill stays readable when nobody picked a colour.
  QColor colorOrDefault() const;

  bool operator==(const DropdownTextStyle&) const = default;
};

}  // namespace widgets
