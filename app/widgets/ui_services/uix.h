#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QCoroTask>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "app/l10n/lang_key.h"
#include "app/theme/theme.h"
#include "app/widgets/ui_services/dialog_layer.h"
#include "foundation/event_wrapper/event_wrapper.h"

// Toasts and dialogs of the current window, shown on the overlay that the window's shell installed
// (installOverlay). Registered in every window's registry and built at first lookup.
class UIX {
 public:
  static constexpr std::string_view kTypeName = "UIX";

  // The current window's instance.
  static UIX& of();

  // Bottom-centre toast; an empty text shows nothing.
  void showToast(const QString& msg);
  // Centre toast; fontSize in design units.
  void showCenterToast(const QString& msg, double fontSize = theme::metrics::toastFontSize);
  // The key's text in the current language, as a centre toast of the default size.
  void showCenterToastLang(l10n::LangKey key);
  // The key's text in the current language, as a bottom toast.
  void showToastLangFormat(l10n::LangKey key);

  // Shows `view` (taken over) as a dialog over a mask of maskColor; a tap on the mask closes it when
  // clickDismiss. `onClosed` runs once when the dialog closes, however that happens. Answers the
  // dialog's id, or 0 when the window has no overlay (the view is then discarded).
  DialogId showDialog(QWidget* view, bool clickDismiss = true, QRgb maskColor = theme::colors::dialogMask,
                      std::function<void()> onClosed = {});
  // Closes the topmost dialog, whatever it is. A dialog closing itself uses closeDialogOf instead:
  // another dialog may have opened above it meanwhile.
  QCoro::Task<void> closeDialog();
  // Closes that dialog only, if it is still open; answers whether it was.
  bool closeDialog(DialogId id);
  bool isDialogOpen(DialogId id) const;
  // The open dialog whose view is or holds `widget`; 0 when it is in none.
  DialogId dialogOf(const QWidget* widget) const;
  // Closes the dialog whose view is or holds `widget`, wherever it is in the stack; answers whether
  // one was open.
  bool closeDialogOf(const QWidget* widget);

  // A window's instance, listening to the window's focus news.
  static std::shared_ptr<UIX> create();

 private:
  event_wrapper::Subscription focusSubscription_;
};

// Registers UIX in the current window's registry (start-up step).
void registerUIX();
