#pragma once

#include <memory>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/ai_engine_item_entity.h"

namespace ai_engine {

// The one place an engine is made from an engine-list entry.
class AIFactory {
 public:
  // A generation may run for half an hour on a slow local GPU.
  static constexpr int kEngineTimeoutMs = 1800000;

  // "server" gives the server engine; every other word (other case and empty included) the local
  // Stable Diffusion engine. The engine serves the entry itself; no settings are read.
  static std::unique_ptr<AbsAIEngine> obtainEngine(std::shared_ptr<AIEngineItemEntity> item);
};

}  // namespace ai_engine
