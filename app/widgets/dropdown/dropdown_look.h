#pragma once

#include <QString>

#include "app/widgets/dropdown/dropdown_text_style.h"

namespace widgets {

// The resolved texts and styles that the field and its panel share.
struct DropdownLook {
  QString hint;
  DropdownTextStyle hintStyle;
  DropdownTextStyle selectedStyle;
  DropdownTextStyle listItemStyle;
};

}  // namespace widgets
