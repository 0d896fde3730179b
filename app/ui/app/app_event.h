#pragma once

#include <string_view>

#include "foundation/bramble/i_event.h"

// What the main window's root is asked to do.
struct AppEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "AppEvent";

 protected:
  AppEvent() = default;
};

struct AppInitEvent : AppEvent {
  static constexpr std::string_view kTypeName = "AppInitEvent";
};

// Redraws the root, and with it every page of the window.
struct AppRefreshUIEvent : AppEvent {
  static constexpr std::string_view kTypeName = "AppRefreshUIEvent";
};

// The close control of the main title bar.
struct CloseAppEvent : AppEvent {
  static constexpr std::string_view kTypeName = "CloseAppEvent";
};

// The fold control or a tap on the floating ball: between the window and the ball.
struct FloatingEvent : AppEvent {
  static constexpr std::string_view kTypeName = "FloatingEvent";
};
