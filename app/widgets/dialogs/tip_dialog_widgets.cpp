#include "app/widgets/dialogs/tip_dialog_widgets.h"

#include "app/l10n/i18n.h"
#include "app/utils/common_dialog_entity.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/ui_services/uix.h"

namespace dialogs {
namespace {

using l10n::LangKey;

DialogId showQuestion(LangKey title, LangKey desc, LangKey left, TipDialogWidgets::Action leftAction, LangKey right,
                      TipDialogWidgets::Action rightAction, bool small, TipDialogWidgets::Action onClosed = {}) {
  CommonDialogEntity entity = CommonDialogEntity::build();
  entity.setTitle(I18N::text(title));
  entity.desc = I18N::text(desc);
  entity.setLeftButton(I18N::text(left), std::move(leftAction));
  entity.setRightButton(I18N::text(right), std::move(rightAction));
  // Without an overlay nothing shows, so nothing will close either: the caller hears of it at once.
  const DialogId id =
      UIX::of().showDialog(new CommonCenterDialog(std::move(entity), small), true, theme::colors::dialogMask, onClosed);
  if (!id && onClosed) onClosed();
  return id;
}

}  // namespace

void TipDialogWidgets::showQuitDialog(Action onQuit, Action leftClick, Action onClosed) {
  showQuestion(LangKey::signout, LangKey::confirm_exist, LangKey::cancel, std::move(leftClick), LangKey::quit,
               std::move(onQuit), false, std::move(onClosed));
}

void TipDialogWidgets::showDelConnDialog(Action onDelete) {
  showQuestion(LangKey::tip_wx, LangKey::del_conn_tip, LangKey::cancel, {}, LangKey::delete_, std::move(onDelete),
               true);
}

void TipDialogWidgets::showDeletePSDialog(Action onDelete) {
  showQuestion(LangKey::tip_wx, LangKey::delete_ps, LangKey::cancel, {}, LangKey::delete_, std::move(onDelete), true);
}

DialogId TipDialogWidgets::showCancelGenDialog(Action onConfirm, bool small) {
  return showQuestion(LangKey::tip_wx, LangKey::cancel_gen_tip, LangKey::think_more, {}, LangKey::confirm,
                      std::move(onConfirm), small);
}

void TipDialogWidgets::showDeleteHistoryItemDialog(Action onConfirm) {
  showQuestion(LangKey::tip_wx, LangKey::tip_delete_confirm, LangKey::cancel, {}, LangKey::confirm,
               std::move(onConfirm), true);
}

void TipDialogWidgets::showDeletePicDialog(Action onDelete) {
  showQuestion(LangKey::tip_wx, LangKey::delete_pic, LangKey::cancel, {}, LangKey::delete_, std::move(onDelete), false);
}

}  // namespace dialogs
