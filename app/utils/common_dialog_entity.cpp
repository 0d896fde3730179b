#include "app/utils/common_dialog_entity.h"

#include "app/l10n/i18n.h"

CommonDialogEntity CommonDialogEntity::build() { return CommonDialogEntity(); }

QString CommonDialogEntity::title() const {
  // Read late, so a record built before the language tables load still shows the loaded text.
  if (!title_) title_ = I18N::text(l10n::LangKey::tip_wx);
  return *title_;
}

CommonDialogEntity& CommonDialogEntity::setTitle(QString title) {
  title_ = std::move(title);
  return *this;
}

CommonDialogEntity& CommonDialogEntity::setLeftButton(QString text, Click onClick) {
  leftText = std::move(text);
  leftClick = std::move(onClick);
  showLeft = true;
  return *this;
}

CommonDialogEntity& CommonDialogEntity::setRightButton(QString text, Click onClick) {
  rightText = std::move(text);
  rightClick = std::move(onClick);
  showRight = true;
  return *this;
}
