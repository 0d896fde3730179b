#include "app/ai_engine/ai_factory.h"

#include "app/ai_engine/sd/stable_diffusion_engine.h"
#include "app/ai_engine/server/server_engine.h"

namespace ai_engine {

std::unique_ptr<AbsAIEngine> AIFactory::obtainEngine(std::shared_ptr<AIEngineItemEntity> item) {
  std::unique_ptr<AbsAIEngine> engine;
  if (item && item->engine == QLatin1String(AIEngineItemEntity::kEngineServer)) {
    engine = std::make_unique<ServerEngine>(item);
  } else {
    engine = std::make_unique<StableDiffusionEngine>(item);
  }
  engine->timeout = kEngineTimeoutMs;
  engine->entity = std::move(item);
  return engine;
}

}  // namespace ai_engine
