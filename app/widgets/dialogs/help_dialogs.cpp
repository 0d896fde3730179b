/*
 * Builds the two help dialogs on one layout: a title on top, an explanation centred between two
 * equal stretches, a picture button opening the online help at an anchor, and a corner close icon.
 * HelpLook carries the metrics and three text styles, so the AI-failure dialog and the small and
 * large forms of the ControlNet dialog differ only in what they pass to buildHelpDialog.
 */
#include "app/widgets/dialogs/help_dialogs.h"

#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/dialog_style.h"
#include "app/widgets/dialogs/help_doc.h"

namespace dialogs {
namespace {

using l10n::LangKey;

// White text in the application's default family, without the shared styles' family and weight.
widgets::TextStyle plainText(double size) {
  // A default TextStyle leaves family, weight and line height unset.
  widgets::TextStyle style;
  style.color = widgets::themeColor(theme::dialog::colors::text);
  style.fontSize = sd(size);
  return style;
}

struct HelpLook {
  // Refers to the theme's metrics rather than copying them.
  const theme::dialog::HelpDialogMetrics& size;
  widgets::TextStyle title;
  widgets::TextStyle text;
  widgets::TextStyle button;
};

// Builds the shared layout into `view` and answers the help button.
QWidget* buildHelpDialog(QWidget* view, const HelpLook& look, LangKey explanation, const char* anchor) {
  const auto& size = look.size;
  QVBoxLayout* column = panelColumn(view, size.radius, size.width, size.height);
  // Replaces panelColumn's margins: half the side padding on each side, and the help metrics' own
  // top and bottom.
  column->setContentsMargins(px(theme::dialog::metrics::paddingSide / 2), px(size.paddingTop),
                             px(theme::dialog::metrics::paddingSide / 2), px(size.paddingBottom));
  // The room left between the two half paddings.
  const double inner = size.width - theme::dialog::metrics::paddingSide;
  column->addWidget(new DialogText(I18N::text(LangKey::tip_wx), look.title, Qt::AlignHCenter, std::nullopt, inner), 0,
                    Qt::AlignHCenter);
  // With the panel's fixed height, the two equal stretches centre the explanation vertically.
  column->addStretch(1);
  column->addWidget(new DialogText(I18N::text(explanation), look.text, Qt::AlignHCenter, size.textWidth), 0,
                    Qt::AlignHCenter);
  column->addStretch(1);
  QWidget* button = imageTextButton(I18N::text(LangKey::to_help), look.button,
                                    QSizeF(size.buttonWidth, size.buttonHeight), [anchor] { help_doc::open(anchor); });
  button->setObjectName(QStringLiteral("helpButton"));
  column->addWidget(button, 0, Qt::AlignHCenter);
  // Must follow panelColumn, which created the panel the icon is placed on.
  placeCloseIcon(view, size.width, size.closeIconSize);
  return button;
}

}  // namespace

AiFailDialog::AiFailDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AiFailDialog"));
  const auto& size = theme::dialog::helpLarge;
  // The failure dialog always uses the large metrics with semibold texts.
  helpButton_ = buildHelpDialog(
      this, {size, semiboldText(size.titleSize), semiboldText(size.textSize), semiboldText(size.buttonTextSize)},
      LangKey::ai_fail_help, help_doc::kAiFailAnchor);
}

HelpDialog::HelpDialog(bool isSmall, QWidget* parent) : QWidget(parent), isSmall_(isSmall) {
  setObjectName(QStringLiteral("HelpDialog"));
  if (isSmall_) {
    const auto& size = theme::dialog::helpSmall;
    helpButton_ = buildHelpDialog(
        this, {size, semiboldText(size.titleSize), semiboldText(size.textSize), semiboldText(size.buttonTextSize)},
        LangKey::insert_controlnet, help_doc::kControlNetAnchor);
    return;
  }
  // The large form sets its texts plainly, with its own line heights.
  const auto& size = theme::dialog::helpLarge;
  widgets::TextStyle title = plainText(size.titleSize);
  // Setting a height makes layOut give each line the style's line height rather than the font's.
  title.height = theme::dialog::helpLargeTitleLineHeight;
  widgets::TextStyle text = plainText(size.textSize);
  text.height = theme::dialog::helpLargeTextLineHeight;
  widgets::TextStyle button = plainText(size.buttonTextSize);
  button.height = 1.0;
  helpButton_ =
      buildHelpDialog(this, {size, title, text, button}, LangKey::insert_controlnet, help_doc::kControlNetAnchor);
}

}  // namespace dialogs
