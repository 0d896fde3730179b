#pragma once

#include <optional>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "foundation/bramble/i_event.h"

namespace engine_list {

class AiEngineListEvent : public bramble::IEvent {};

class AiEngineListInitEvent : public AiEngineListEvent {};

class AiEngineListRefreshEvent : public AiEngineListEvent {};

// Opens the connection dialog: for that entry, or for a new Stable Diffusion entry without one.
class AddOrModifyEngineEvent : public AiEngineListEvent {
 public:
  explicit AddOrModifyEngineEvent(std::optional<ai_engine::AIEngineItemEntity> entity = std::nullopt)
      : entity(std::move(entity)) {}
  std::optional<ai_engine::AIEngineItemEntity> entity;
};

// A tap on a card: that entry becomes the current engine.
class ChangeEngineEvent : public AiEngineListEvent {
 public:
  explicit ChangeEngineEvent(ai_engine::AIEngineItemEntity entity) : entity(std::move(entity)) {}
  ai_engine::AIEngineItemEntity entity;
};

}  // namespace engine_list
