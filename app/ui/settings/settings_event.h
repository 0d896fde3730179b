#pragma once

#include <string_view>

#include "foundation/bramble/i_event.h"

// What the settings screen's user asks of SettingsBloc.
struct SettingsEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "SettingsEvent";

 protected:
  SettingsEvent() = default;
};

// Added when the page creates the bloc.
struct SettingsInitEvent : SettingsEvent {
  static constexpr std::string_view kTypeName = "SettingsInitEvent";
};

struct SettingsRefreshEvent : SettingsEvent {
  static constexpr std::string_view kTypeName = "SettingsRefreshEvent";
};

// The language dialog with the current language.
struct ChangeLangEvent : SettingsEvent {
  static constexpr std::string_view kTypeName = "ChangeLangEvent";
};

// Opens the Photoshop settings window, or brings it forward.
struct PSSettingEvent : SettingsEvent {
  static constexpr std::string_view kTypeName = "PSSettingEvent";
};

// Opens the hotkey window, or brings it forward.
struct HotkeyEvent : SettingsEvent {
  static constexpr std::string_view kTypeName = "HotkeyEvent";
};

// The sign-out dialog's quit button.
struct SignOutEvent : SettingsEvent {
  static constexpr std::string_view kTypeName = "SignOutEvent";
};
