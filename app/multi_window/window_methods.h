#pragma once

// The calls windows send one another.
namespace multi_window {

// To a tool window.
inline constexpr char kSubWindowFocus[] = "sub_window_focus";  // {"windowId"}
inline constexpr char kChangeLang[] = "change_lang";           // {"windowId", "lang"}
// To window 20 with {"windowId": 20}, and to the main window without arguments.
inline constexpr char kAdvancedChanged[] = "advanced_changed";
// To window 60, or to the main window with "openFrom"; a JSON text.
inline constexpr char kRefreshPrompt[] = "refresh_prompt";
// To the main window, without arguments.
inline constexpr char kDisableMainControl[] = "disable_main_control";
inline constexpr char kEnableMainControl[] = "enable_main_control";
inline constexpr char kRefreshMain[] = "refresh_main";
inline constexpr char kRefreshEngineConnect[] = "refresh_engine_connect";
inline constexpr char kMultiWindowOnFocus[] = "multi_window_onfocus";

}  // namespace multi_window
