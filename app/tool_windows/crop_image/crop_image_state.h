#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/entity/image_list_item.h"
#include "app/tool_windows/ai_base/base_ai_state.h"
#include "foundation/bramble/i_state.h"

namespace crop_image {

class EditData;

// Awaits a store write whose answer nobody waits for (the store logs its own failures).
QCoro::Task<void> inBackground(QCoro::Task<bool> write);

// The canvas-extension window's state. Every copy shares the one geometry model of the window.
class CropImageState : public bramble::CloneableState<CropImageState, ai_base::BaseAIState> {
 public:
  CropImageState();

  std::shared_ptr<EditData> editData;
  // The history record the result view shows.
  std::optional<ImageListItem> currentChooseItem;
  // The panel tab: 0 settings, 1 history.
  int currentState = 0;
  // 1 while the pointer is over the shown result.
  int resultLayerOnMouseState = 0;
  // The launch arguments held a selection the editor can lay out; without one there is no editor
  // and no generation.
  bool hasUsableConfig = false;

  void init(const router_wrapper::RouteSettings& routeSettings) override;

  // The first-use guide's step ("crop_user_guide").
  int userGuide() const;
  // Moves the guide on by n and saves it in the background; draws nothing.
  static void addUserGuide(int n);

 protected:
  void readArguments(const Json& arguments) override;
};

}  // namespace crop_image
