/*
 * Holds the settings screen's logic. The constructor binds each event type to a handler.
 * tapMenuItem turns a row kind into an event, a dialog or a browser launch. Init and refresh emit
 * a clone of the current state so that subscribers redraw; init first marks the view as inited.
 * The language handler shows the switch dialog, and two handlers await the launch of a separate
 * window. Sign-out awaits the account manager and then replaces the route with the login screen,
 * unless the emitter has finished by then.
 */
#include "app/ui/settings/settings_bloc.h"

#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/utils/launch_web.h"
#include "app/widgets/dialogs/help_dialogs.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/dialogs/share_lang_dialogs.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {
// The address opens in the browser or not at all; a refusal is only logged.
void openWeb(const QString& url) { base::launch(launchWeb(url), QStringLiteral("opening ") + url); }

// A replacement instead of a push, so the signed-out screens are not kept beneath the login
// screen.
QCoro::Task<void> replaceWithLogin() { co_await router_x::pushReplacementNamed(QStringLiteral("login")); }
}  // namespace

SettingsBloc::SettingsBloc(router_wrapper::RouteSettings settings)
    : widgets::BaseBloc<SettingsEvent, SettingsState>(bramble::makeState<SettingsState>(settings)) {
  on<SettingsInitEvent>(&SettingsBloc::_init);
  on<SettingsRefreshEvent>(&SettingsBloc::_refresh);
  on<ChangeLangEvent>(&SettingsBloc::_changeLang);
  on<PSSettingEvent>(&SettingsBloc::_psSetting);
  on<HotkeyEvent>(&SettingsBloc::_hotkey);
  on<SignOutEvent>(&SettingsBloc::_signOut);
  // A language change anywhere in the app re-emits the state, so the view reads its texts again in
  // the new language.
  registerEvent<UpdateLang>([this](const UpdateLang&) { refresh(); });
}

void SettingsBloc::refresh() { add(SettingsRefreshEvent{}); }

QString SettingsBloc::helpUrl() { return dialogs::help_doc::documentUrl(); }

// Help, about-us and ai_fail act at once. The other kinds add events that the handlers below
// process.
void SettingsBloc::tapMenuItem(MenuItemType type) {
  switch (type) {
    case MenuItemType::language:
      add(ChangeLangEvent{});
      break;
    case MenuItemType::help:
      openWeb(helpUrl());
      break;
    case MenuItemType::about_us:
      openWeb(Constants::aboutUs());
      break;
    case MenuItemType::ps_setting:
      add(PSSettingEvent{});
      break;
    case MenuItemType::ai_fail:
      UIX::of().showDialog(new dialogs::AiFailDialog());
      break;
    case MenuItemType::hotkey_setting:
      add(HotkeyEvent{});
      break;
  }
}

void SettingsBloc::_init(const SettingsInitEvent&, bramble::Emitter<SettingsState> emitter) {
  // INITED is set before cloning, so the emitted copy carries it.
  state()->viewStat = bramble::ViewStat::INITED;
  emitter(state()->clone());
}

void SettingsBloc::_refresh(const SettingsRefreshEvent&, bramble::Emitter<SettingsState> emitter) {
  // Emits a copy of the unchanged state, so subscribers receive a new state and redraw.
  emitter(state()->clone());
}

void SettingsBloc::_changeLang(const ChangeLangEvent&, bramble::Emitter<SettingsState>) {
  // Emits no state; the dialog opens with the language currently in use.
  UIX::of().showDialog(new dialogs::SwitchLangDialog(I18N::currentLang()));
}

QCoro::Task<void> SettingsBloc::_psSetting(const PSSettingEvent&, bramble::Emitter<SettingsState>) {
  co_await multi_window::launchMultiWindow(multi_window::EnumWindow::PS_SETTING);
}

QCoro::Task<void> SettingsBloc::_hotkey(const HotkeyEvent&, bramble::Emitter<SettingsState>) {
  co_await multi_window::launchMultiWindow(multi_window::EnumWindow::HOTKEY);
}

QCoro::Task<void> SettingsBloc::_signOut(const SignOutEvent&, bramble::Emitter<SettingsState> emitter) {
  co_await services_factory::of<AccountManager>().signOut();
  // The bloc may have closed during the sign-out await; if so, the route change is skipped.
  if (emitter.isDone()) co_return;
  // The main frame and its pages go; the login screen takes their place.
  base::launch(replaceWithLogin(), QStringLiteral("sign-out to the login screen"));
}
