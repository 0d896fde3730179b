#include <memory>

#include <gtest/gtest.h>

#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/sd/stable_diffusion_engine.h"
#include "app/ai_engine/server/server_engine.h"
#include "tests/app/ai_engine/ai_engine_fixture.h"

namespace ai_engine_test {
namespace {

using ai_engine::AIEngineItemEntity;
using ai_engine::AIFactory;

using EngineFactoryTest = AiEngineTest;

TEST_F(EngineFactoryTest, OnlyTheExactServerWordGivesTheServerEngine) {
  struct Case {
    const char* engine;
    bool server;
  };
  const Case cases[] = {
      {"server", true}, {"stable_diffusion", false}, {"Server", false}, {"", false}, {"midjourney", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    auto item = std::make_shared<AIEngineItemEntity>(AIEngineItemEntity::newDefEntity(false, c.engine, "5"));
    const auto engine = AIFactory::obtainEngine(item);
    ASSERT_TRUE(engine);
    EXPECT_EQ(dynamic_cast<ai_engine::ServerEngine*>(engine.get()) != nullptr, c.server);
    EXPECT_EQ(dynamic_cast<ai_engine::StableDiffusionEngine*>(engine.get()) != nullptr, !c.server);
    EXPECT_EQ(engine->timeout, 1800000);
    EXPECT_EQ(engine->entity, item);
    EXPECT_FALSE(engine->cancelToken);
  }
}

TEST_F(EngineFactoryTest, EngineSeesLaterChangesOfItsEntryAndReadsNothing) {
  writeBytes("stable_diffusion_5.json", "not json at all");
  auto item = std::make_shared<AIEngineItemEntity>(AIEngineItemEntity::newDefEntity(false, "stable_diffusion", "5"));
  const auto engine = AIFactory::obtainEngine(item);
  item->stableDiffusionCfg->host = QStringLiteral("http://10.0.0.2:7860");
  EXPECT_EQ(engine->entity->stableDiffusionCfg->host, "http://10.0.0.2:7860");
}

}  // namespace
}  // namespace ai_engine_test
