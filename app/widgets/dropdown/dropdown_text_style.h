#pragma once

#include <optional>

#include <QColor>
#include <QFont>

namespace widgets {

// A partial text style: a property left unset falls through to the style it is merged over.
struct DropdownTextStyle {
  std::optional<QColor> color;
  // Unscaled pixels.
  std::optional<double> fontSize;
  // 100..900, as QFont::Weight counts.
  std::optional<int> fontWeight;

  // This style with every property it leaves unset taken from `base`.
  DropdownTextStyle mergedOver(const DropdownTextStyle& base) const;
  // `family` supplies what a style never sets (the family, hinting).
  QFont font(const QFont& family) const;
  // Text on the dropdown's dark fill stays readable when nobody picked a colour.
  QColor colorOrDefault() const;

  bool operator==(const DropdownTextStyle&) const = default;
};

}  // namespace widgets
