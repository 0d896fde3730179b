#pragma once

#include <memory>

#include "app/entity/image_list_item.h"
#include "app/ui/index/index_state.h"
#include "foundation/bramble/i_state.h"

// A result tile's state: the screen's state and the record the tile shows, both set by the view
// from its page before they are read.
class ImageGenItemState : public bramble::CloneableState<ImageGenItemState> {
 public:
  std::shared_ptr<IndexState> indexState;
  ImageListItem item;
};
