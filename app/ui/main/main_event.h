#pragma once

#include <string_view>

#include "foundation/bramble/i_event.h"

// What the main frame's user and its window ask of MainBloc.
namespace main_frame {

struct MainEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "MainEvent";

 protected:
  MainEvent() = default;
};

// The page's first event: the engine check, the pages and the start-up checks.
struct InitEvent : MainEvent {
  static constexpr std::string_view kTypeName = "InitEvent";
};

// A navigation-menu entry was tapped.
struct ChangePageEvent : MainEvent {
  static constexpr std::string_view kTypeName = "ChangePageEvent";
  explicit ChangePageEvent(int index) : index(index) {}
  int index = 0;
};

struct RefreshMainEvent : MainEvent {
  static constexpr std::string_view kTypeName = "RefreshMainEvent";
};

// The no-engine page's connect button: the connection dialog for a new engine.
struct AddOrModifyEngineEvent : MainEvent {
  static constexpr std::string_view kTypeName = "AddOrModifyEngineEvent";
};

// A tap on the mask, or on the fold control while the mask shows.
struct ClickMaskEvent : MainEvent {
  static constexpr std::string_view kTypeName = "ClickMaskEvent";
};

struct AlwaysOnTopEvent : MainEvent {
  static constexpr std::string_view kTypeName = "AlwaysOnTopEvent";
};

}  // namespace main_frame
