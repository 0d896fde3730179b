/*
 * Builds a yes-or-no dialog from a CommonDialogEntity. The small flag picks one of two metric
 * sets, and every size below comes from it. The panel has a fixed width, and both texts wrap to
 * that width less the side padding. Button labels fall back to the localized cancel and confirm
 * texts. Both buttons go through onButton, which closes this dialog and then runs the entity's
 * action.
 */
#include "app/widgets/dialogs/common_center_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/dialog_style.h"
#include "app/widgets/ui_services/uix.h"

namespace dialogs {

CommonCenterDialog::CommonCenterDialog(CommonDialogEntity entity, bool small, QWidget* parent)
    : QWidget(parent), entity_(std::move(entity)), small_(small) {
  namespace m = theme::dialog::metrics;
  // When small_ is false, the large set is used.
  const theme::dialog::CenterDialogMetrics& size = small_ ? theme::dialog::centerSmall : theme::dialog::centerLarge;
  setObjectName(QStringLiteral("CommonCenterDialog"));
  setAttribute(Qt::WA_TranslucentBackground);

  auto* panel = new DialogPanel(theme::dialog::colors::panel, size.radius, this);
  panel->setFixedWidth(px(size.panelWidth));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);

  // For example, a panel width of 300 with side padding of 24 leaves 252 design units for the
  // text.
  const double textWidth = size.panelWidth - 2 * m::paddingSide;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(px(m::paddingSide), px(m::paddingTop + 4), px(m::paddingSide), px(m::paddingBottom));
  column->setSpacing(0);
  column->addWidget(
      new DialogText(entity_.title(), semiboldText(size.titleSize), Qt::AlignHCenter, std::nullopt, textWidth), 0,
      Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterTitle + 4));
  // Without a description an empty text is still added, so the spacing stays the same.
  column->addWidget(new DialogText(entity_.desc.value_or(QString()), semiboldText(size.messageSize), Qt::AlignHCenter,
                                   std::nullopt, textWidth),
                    0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterText + 8));

  const QSizeF buttonSize(size.buttonWidth, size.buttonHeight);
  // The labels are stored so leftLabel and rightLabel report exactly what the buttons show.
  leftLabel_ = entity_.leftText.value_or(I18N::text(l10n::LangKey::cancel));
  rightLabel_ = entity_.rightText.value_or(I18N::text(l10n::LangKey::confirm));
  // The lambda reads entity_ through this, so it stays valid as long as the dialog and its button
  // live.
  leftButton_ = commonButton(leftLabel_, secondaryFill(), buttonSize, size.buttonTextSize,
                             [this] { onButton(entity_.leftClick); });
  leftButton_->setObjectName(QStringLiteral("leftButton"));
  rightButton_ = commonButton(rightLabel_, primaryFill(), buttonSize, size.buttonTextSize,
                              [this] { onButton(entity_.rightClick); });
  rightButton_->setObjectName(QStringLiteral("rightButton"));
  auto* row = new QHBoxLayout;
  // The stretches centre the pair, with buttonGap between the two buttons.
  row->setSpacing(px(size.buttonGap));
  row->addStretch();
  row->addWidget(leftButton_);
  row->addWidget(rightButton_);
  row->addStretch();
  column->addLayout(row);
}

void CommonCenterDialog::onButton(const CommonDialogEntity::Click& action) {
  // Copied first: the close lets go of this dialog, and the action may open the next one.
  const CommonDialogEntity::Click run = action;
  UIX::of().closeDialogOf(this);
  // An empty action is skipped, so a button without one only closes the dialog.
  if (run) run();
}

}  // namespace dialogs
