#pragma once

#include <memory>
#include <optional>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/entity/image_list_item.h"
#include "app/entity/ps/params.h"
#include "app/entity/ps/ps_config.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "foundation/bramble/i_event.h"
#include "foundation/bramble/i_state.h"

namespace multi_window {
class WindowController;
}

namespace ai_base {

// The verdict of a tool window's last engine connection check.
enum class AIConnState { connecting, connected, disconnected };

// What the creative tool windows share of their state: the engine, the Photoshop-command
// parameters of the window's generation and the record of its latest result. Each window's own
// state extends it (as a CloneableState of itself) and copies these fields with baseClone.
class BaseAIState : public tool_frame::ToolWindowState {
 public:
  BaseAIState();

  ai_engine::AbsAIEngine::CancelToken aiCancelToken;
  std::shared_ptr<ai_engine::AbsAIEngine> aiEngine;
  ai_engine::AbsAIEngine::Config engineCfg;
  AIConnState connState = AIConnState::connecting;
  std::optional<ai_engine::AIEngineItemEntity> curEngineCfg;
  ai_engine::AbsAIEngine::CancelToken connCancelToken;
  Params params;
  std::optional<PSConfig> psConfig;
  std::optional<ImageListItem> result;
  bool longTimeTip = false;

  // Copies every field above into target and answers it.
  BaseAIState& baseClone(BaseAIState& target) const;
};

struct BaseAIEvent : bramble::IEvent {};

struct BaseAICreateEvent : BaseAIEvent {
  static constexpr std::string_view kTypeName = "BaseAICreateEvent";
  bool again = false;
  explicit BaseAICreateEvent(bool isAgain = false) : again(isAgain) {}
};

struct BaseCancelAITaskEvent : BaseAIEvent {
  static constexpr std::string_view kTypeName = "BaseCancelAITaskEvent";
};

struct BaseInsertPSEvent : BaseAIEvent {
  static constexpr std::string_view kTypeName = "BaseInsertPSEvent";
};

}  // namespace ai_base
