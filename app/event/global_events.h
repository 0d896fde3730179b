#pragma once

#include <functional>

#include <QString>

#include "app/entity/image_list_item.h"
#include "app/entity/mix_style.h"
#include "foundation/event_wrapper/event_wrapper.h"

// Cross-screen news of one window. Plain records; each reaches only the listeners of the window
// that posted it.

struct OnFocusEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "OnFocusEvent";
  bool isResume = false;
  explicit OnFocusEvent(bool resume = false) : isResume(resume) {}
};

struct WindowResizedEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "WindowResizedEvent";
};

struct GlobalNetworkStateEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "GlobalNetworkStateEvent";
};

struct UpdateLang : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "UpdateLang";
};

struct UpdateUserInfo : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "UpdateUserInfo";
};

struct PsSelectionEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "PsSelectionEvent";
  QString data;
  explicit PsSelectionEvent(QString d = {}) : data(std::move(d)) {}
};

struct PsFocusEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "PsFocusEvent";
  QString data;
  explicit PsFocusEvent(QString d = {}) : data(std::move(d)) {}
};

struct MacPsFocusEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "MacPsFocusEvent";
  // The plug-in sends {"stat": <int>}; any local process may send more, and nothing this long is read.
  static constexpr qsizetype kMaxDataBytes = 16 * 1024;
  QString data;
  explicit MacPsFocusEvent(QString d = {}) : data(std::move(d)) {}
};

struct TimerRefresh : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "TimerRefresh";
};

struct InsertIntoPSEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "InsertIntoPSEvent";
};

struct RefreshEngineListEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "RefreshEngineListEvent";
  bool fromUser = false;
  std::function<void()> callback;
};

struct AIConnectStateEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "AIConnectStateEvent";
  bool connected = true;
};

struct RefreshEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "RefreshEvent";
};

struct RefreshPanelEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "RefreshPanelEvent";
};

struct MaskSizeEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "MaskSizeEvent";
  double width = 0;
  double height = 0;
};

struct ChangeIndexCurrentTabState : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "ChangeIndexCurrentTabState";
  int index = 0;
};

// A history entry picked in the style panel, for the style-fusion window.
struct ChangeHistoryCurrentImgItem : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "ChangeHistoryCurrentImgItem";
  ImageListItem item;
  explicit ChangeHistoryCurrentImgItem(ImageListItem i = {}) : item(std::move(i)) {}
};

// A style picked in the style lists, for the style-fusion window.
struct ChangeMoreStylePic : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "ChangeMoreStylePic";
  PicItem picItem;
  explicit ChangeMoreStylePic(PicItem p = {}) : picItem(std::move(p)) {}
};

struct MoreStyleDialog : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "MoreStyleDialog";
};

struct RefreshCropSize : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "RefreshCropSize";
};

struct ToolBarFloatingEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "ToolBarFloatingEvent";
};

struct ToolBarCloseAppEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "ToolBarCloseAppEvent";
};

struct WindowOrFloatingExchangeEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "WindowOrFloatingExchangeEvent";
};

struct ToolBarAlwaysOnTopEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "ToolBarAlwaysOnTopEvent";
};

struct RefreshRootViewEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "RefreshRootViewEvent";
};

// The first style of a freshly loaded style list, for the style-fusion window's preview.
struct SetInitPic : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "SetInitPic";
  QString url;
  PicItem picItem;
};
