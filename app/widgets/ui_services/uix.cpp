/*
 * Forwards toasts and dialogs to OverlayHost::current(), so each call acts on the overlay that is
 * current at that moment. With no overlay, toasts show nothing, showDialog discards the view and
 * answers 0, and the queries answer false or 0. registerUIX puts UIX and a ToastNotice that relays
 * to UIX into the service factory.
 */
#include "app/widgets/ui_services/uix.h"

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/utils/toast_notice.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

UIX& UIX::of() { return services_factory::of<UIX>(); }

void UIX::showToast(const QString& msg) {
  if (msg.isEmpty()) return;
  if (auto* overlay = OverlayHost::current()) overlay->showToast(msg, ToastStyle::bottom());
}

void UIX::showCenterToast(const QString& msg, double fontSize) {
  if (msg.isEmpty()) return;
  if (auto* overlay = OverlayHost::current()) overlay->showToast(msg, ToastStyle::center(fontSize));
}

void UIX::showCenterToastLang(l10n::LangKey key) { showCenterToast(I18N::text(key), theme::metrics::toastFontSize); }

void UIX::showToastLangFormat(l10n::LangKey key) { showToast(I18N::text(key)); }

DialogId UIX::showDialog(QWidget* view, bool clickDismiss, QRgb maskColor, std::function<void()> onClosed) {
  auto* overlay = OverlayHost::current();
  if (!overlay) {
    LogX::w(QStringLiteral("UIX.showDialog: the window has no overlay"));
    // The caller handed the view over, so it is discarded here instead of being left without an
    // owner; 0 reports the failure.
    if (view) view->deleteLater();
    return 0;
  }
  return overlay->showDialog(view, clickDismiss, maskColor, std::move(onClosed));
}

QCoro::Task<void> UIX::closeDialog() {
  // The close happens before the coroutine's first suspension, so the task has already done its
  // work when it is returned.
  if (auto* overlay = OverlayHost::current()) overlay->closeTopDialog();
  co_return;
}

bool UIX::closeDialog(DialogId id) {
  auto* overlay = OverlayHost::current();
  return overlay && overlay->closeDialog(id);
}

bool UIX::isDialogOpen(DialogId id) const {
  auto* overlay = OverlayHost::current();
  return overlay && overlay->isDialogOpen(id);
}

DialogId UIX::dialogOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    // The nearest enclosing DialogLayer decides. If that dialog is closed, the answer is 0, and no
    // outer layer is checked.
    if (const auto* layer = qobject_cast<const DialogLayer*>(w)) return isDialogOpen(layer->id()) ? layer->id() : 0;
  }
  return 0;
}

bool UIX::closeDialogOf(const QWidget* widget) {
  const DialogId id = dialogOf(widget);
  // Id 0 never names a dialog, because the overlay's ids start at 1.
  return id != 0 && closeDialog(id);
}

std::shared_ptr<UIX> UIX::create() {
  auto uix = std::make_shared<UIX>();
  // The hook where toasts and dialogs will react to the window gaining or losing focus; it has
  // nothing to do yet.
  uix->focusSubscription_ = event_wrapper::registerGlobalEvent<OnFocusEvent>([](const OnFocusEvent&) {});
  return uix;
}

namespace {
// The core's notices go to the window's toasts, built with them at first lookup.
class UixToastNotice final : public ToastNotice {
 public:
  void showToast(const QString& msg) override { UIX::of().showToast(msg); }
  // Without a given size, the default toast font size is used, the same one that
  // showCenterToastLang uses.
  void showCenterToast(const QString& msg, std::optional<double> fontSize) override {
    UIX::of().showCenterToast(msg, fontSize.value_or(theme::metrics::toastFontSize));
  }
};
}  // namespace

void registerUIX() {
  services_factory::register_<UIX>(&UIX::create);
  services_factory::register_<ToastNotice>([] { return std::make_shared<UixToastNotice>(); });
}
