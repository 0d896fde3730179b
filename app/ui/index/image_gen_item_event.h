#pragma once

#include <string_view>

#include "app/entity/image_list_item.h"
#include "foundation/bramble/i_event.h"

// What a result tile's user asks of its ImageGenItemBloc.
struct ImageGenItemEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "ImageGenItemEvent";

 protected:
  ImageGenItemEvent() = default;
};

struct ImageGenItemInitEvent : ImageGenItemEvent {
  static constexpr std::string_view kTypeName = "ImageGenItemInitEvent";
};

struct ImageGenItemRefreshEvent : ImageGenItemEvent {
  static constexpr std::string_view kTypeName = "ImageGenItemRefreshEvent";
};

// The insert icon: the picture into the Photoshop document.
struct InsertPSEvent : ImageGenItemEvent {
  static constexpr std::string_view kTypeName = "InsertPSEvent";
};

// The save icon: the picture into a file the user picks.
struct DownloadPicEvent : ImageGenItemEvent {
  static constexpr std::string_view kTypeName = "DownloadPicEvent";
};

// The delete dialog's confirmation: the record leaves the result list.
struct DeleteEvent : ImageGenItemEvent {
  static constexpr std::string_view kTypeName = "DeleteEvent";
  explicit DeleteEvent(ImageListItem item) : item(std::move(item)) {}
  ImageListItem item;
};
