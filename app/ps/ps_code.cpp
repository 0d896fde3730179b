#include "app/ps/ps_code.h"

#include "app/l10n/i18n.h"

QString PSCode::getMsg(const std::optional<PSCmdResponseEntity>& response) {
  using l10n::LangKey;
  if (!response) return I18N::text(LangKey::tip_error_jsx);
  switch (response->code) {
    case kSuccess:
      return I18N::text(LangKey::tip_ai_complete);
    case kNoDocument:
      return I18N::text(LangKey::tip_error_jsx_open_doc);
    case kTarget:
      return I18N::text(LangKey::target_tip);
    case kNoVisibleLayer:
      return I18N::text(LangKey::tip_error_jsx_visible_layer);
    case kScriptMessage:
      return response->msg;
    case kCallFailed:
      return I18N::text(LangKey::tip_error_jsx_no_ps);
    case kNoCallback:
    case kNotProvisioned:
      return I18N::text(LangKey::tip_error_jsx_timeout);
    default:
      return I18N::text(LangKey::tip_error_jsx);
  }
}
