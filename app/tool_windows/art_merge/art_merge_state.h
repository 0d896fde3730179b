#pragma once

#include <memory>

#include <QString>

#include "app/entity/mix_style.h"
#include "app/tool_windows/ai_base/base_ai_state.h"
#include "foundation/bramble/i_state.h"

namespace art_merge {

// The style-fusion window's own view toggles, its source picture and the chosen style, over the
// generation fields every creative window shares. Clones share the chosen style object.
class ArtMergeState : public bramble::CloneableState<ArtMergeState, ai_base::BaseAIState> {
 public:
  // 1 while the pointer is over the style picture: the choose-style layer shows.
  int onMouseState = 0;
  // 1 while the pointer is over the result: the insert layer shows.
  int resultLayerOnMouseState = 0;
  QString oriImg;
  std::shared_ptr<PicItem> moreStyleItem = std::make_shared<PicItem>(newStyleItem());
  // 1 while comparing: the result pane shows the source instead of the result.
  int compareState = 0;

  // The style before any is chosen: no picture, version 0, id 0, no extra data.
  static PicItem newStyleItem();

 protected:
  void readArguments(const Json& arguments) override;
};

}  // namespace art_merge
