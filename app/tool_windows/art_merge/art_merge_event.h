#pragma once

#include <string_view>

#include "app/entity/image_list_item.h"
#include "app/tool_windows/ai_base/base_ai_state.h"

namespace art_merge {

struct ArtMergeEvent : ai_base::BaseAIEvent {};

struct ArtMergeInitEvent : ArtMergeEvent {
  static constexpr std::string_view kTypeName = "ArtMergeInitEvent";
};

struct ArtMergeRefreshEvent : ArtMergeEvent {
  static constexpr std::string_view kTypeName = "ArtMergeRefreshEvent";
};

// The pointer entered the style picture or left the choose-style layer.
struct ChangeOnMouseStateEvent : ArtMergeEvent {
  static constexpr std::string_view kTypeName = "ChangeOnMouseStateEvent";
};

// The pointer entered or left the compare icon.
struct ChangeCompareStateEvent : ArtMergeEvent {
  static constexpr std::string_view kTypeName = "ChangeCompareStateEvent";
};

// The pointer entered or left the result picture.
struct ChangeResultLayerOnMouseStateEvent : ArtMergeEvent {
  static constexpr std::string_view kTypeName = "ChangeResultLayerOnMouseStateEvent";
};

// Save this result to a file the user picks.
struct DownloadFusionPicEvent : ArtMergeEvent {
  static constexpr std::string_view kTypeName = "DownloadFusionPicEvent";
  ImageListItem item;
  explicit DownloadFusionPicEvent(ImageListItem i = {}) : item(std::move(i)) {}
};

}  // namespace art_merge
