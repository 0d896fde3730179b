/*
 * Builds the window's state from the extension history and the launch arguments, and reads and
 * advances the first-use guide step kept by the global data manager. Guide writes are started
 * without waiting for them.
 */
#include "app/tool_windows/crop_image/crop_image_state.h"

#include "app/manager/extend_image_manager.h"
#include "app/manager/global_data_manager.h"
#include "app/tool_windows/crop_image/crop_inputs.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "foundation/base/async.h"

namespace crop_image {

// Awaits the write only so that base::launch has a void task to run; the bool answer is dropped.
QCoro::Task<void> inBackground(QCoro::Task<bool> write) { co_await std::move(write); }

// Each new state gets its own geometry model; copies share it through the shared pointer.
CropImageState::CropImageState() : editData(makeEditData()) {}

void CropImageState::init(const router_wrapper::RouteSettings& routeSettings) {
  CloneableState::init(routeSettings);
  // The result view starts on the first history record, or on none when the history is empty.
  const ExtendImageManager& history = ExtendImageManager::instance();
  if (history.isEmpty()) {
    currentChooseItem.reset();
  } else {
    currentChooseItem = history.data.list.first();
  }
}

void CropImageState::readArguments(const Json& arguments) {
  // Worked out before the object check, so any arguments, even ones that are not an object, set
  // this flag.
  hasUsableConfig = hasUsableLaunchConfig(arguments);
  if (!arguments.is_object()) return;
  const auto params = arguments.find("params");
  // Params are replaced only when "params" is an object; otherwise the earlier params stay.
  if (params != arguments.end() && params->is_object()) this->params = Params::fromJson(*params);
  const auto config = arguments.find("psConfig");
  // psConfig is always replaced, from an empty object when "psConfig" is missing or is not an
  // object.
  psConfig = PSConfig::fromJson(config != arguments.end() && config->is_object() ? *config : Json::object());
}

int CropImageState::userGuide() const { return GlobalDataManager::instance().data.crop_user_guide; }

void CropImageState::addUserGuide(int n) {
  base::launch(inBackground(GlobalDataManager::instance().raiseCropUserGuide(n)),
               QStringLiteral("save the crop guide step"));
}

}  // namespace crop_image
