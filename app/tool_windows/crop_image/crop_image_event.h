/*
 * The events the canvas-extension bloc handles, each naming itself through kTypeName.
 * DownloadPicEvent carries the history record to save and SelectTabEvent the chosen panel tab; the
 * others carry nothing, and the bloc reads what they need from its state.
 */
#pragma once

#include <string_view>

#include "app/entity/image_list_item.h"
#include "app/tool_windows/ai_base/base_ai_state.h"

namespace crop_image {

// Shared base, so every event of this window is also an ai_base::BaseAIEvent.
struct CropImageEvent : ai_base::BaseAIEvent {};

struct CropImageInitEvent : CropImageEvent {
  static constexpr std::string_view kTypeName = "CropImageInitEvent";
};

struct CropImageRefreshEvent : CropImageEvent {
  static constexpr std::string_view kTypeName = "CropImageRefreshEvent";
};

struct DownloadPicEvent : CropImageEvent {
  static constexpr std::string_view kTypeName = "DownloadPicEvent";
  // The record whose result is saved; the view sends the record it shows at the moment of the
  // press.
  ImageListItem item;
  explicit DownloadPicEvent(ImageListItem picked) : item(std::move(picked)) {}
};

struct ClickUserGuidEvent : CropImageEvent {
  static constexpr std::string_view kTypeName = "ClickUserGuidEvent";
};

struct SelectTabEvent : CropImageEvent {
  static constexpr std::string_view kTypeName = "SelectTabEvent";
  // Matches the state's currentState: 0 for settings, 1 for history.
  int tab = 0;
  explicit SelectTabEvent(int selected) : tab(selected) {}
};

// Sent on both enter and leave of the result's hover layer; it carries no direction.
struct ChangeResultLayerOnMouseStateEvent : CropImageEvent {
  static constexpr std::string_view kTypeName = "ChangeResultLayerOnMouseStateEvent";
};

}  // namespace crop_image
