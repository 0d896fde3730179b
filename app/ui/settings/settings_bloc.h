#pragma once

#include <array>

#include <QCoroTask>
#include <QString>

#include "app/ui/settings/settings_event.h"
#include "app/ui/settings/settings_state.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

// The kinds of menu row, in index order. The screen shows rows for ps_setting, help and about_us
// only; the others keep their tap actions for a screen that shows them.
enum class MenuItemType { language, help, about_us, ps_setting, ai_fail, hotkey_setting };

// The settings screen's logic: every row opens another window, dialog or web page, and the sign-out
// ends the login and goes back to the login screen.
class SettingsBloc : public widgets::BaseBloc<SettingsEvent, SettingsState> {
 public:
  // The rows the screen shows, in order.
  static constexpr std::array<MenuItemType, 3> kShownRows{MenuItemType::ps_setting, MenuItemType::help,
                                                          MenuItemType::about_us};

  explicit SettingsBloc(router_wrapper::RouteSettings settings);

  void refresh() override;

  // A tap on a row of that kind.
  void tapMenuItem(MenuItemType type);

  // The online help document.
  static QString helpUrl();

 private:
  void _init(const SettingsInitEvent& event, bramble::Emitter<SettingsState> emitter);
  void _refresh(const SettingsRefreshEvent& event, bramble::Emitter<SettingsState> emitter);
  void _changeLang(const ChangeLangEvent& event, bramble::Emitter<SettingsState> emitter);
  QCoro::Task<void> _psSetting(const PSSettingEvent& event, bramble::Emitter<SettingsState> emitter);
  QCoro::Task<void> _hotkey(const HotkeyEvent& event, bramble::Emitter<SettingsState> emitter);
  QCoro::Task<void> _signOut(const SignOutEvent& event, bramble::Emitter<SettingsState> emitter);
};
