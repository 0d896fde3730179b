#include <gtest/gtest.h>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_list_entity.h"
#include "app/entity/strict_json.h"
#include "tests/app/l10n/l10n_test_support.h"

namespace ai_engine_test {
namespace {

using ai_engine::AIEngineItemEntity;
using ai_engine::AIEngineListEntity;

TEST(EngineItem, WritesEveryKeyInOrderWithNullsForAbsentValues) {
  AIEngineItemEntity item = AIEngineItemEntity::newDefEntity(true, "server", QStringLiteral("-9"));
  EXPECT_EQ(item.toJson().dump(),
            R"({"id":"-9","engine":"server","name":null,"curUse":true,"stableDiffusionCfg":{"host":""}})");
  item = AIEngineItemEntity::newDefEntity(false, "other", QStringLiteral("7"));
  item.nickname = QStringLiteral("mine");
  EXPECT_EQ(item.toJson().dump(),
            R"({"id":"7","engine":"other","name":"mine","curUse":false,"stableDiffusionCfg":null})");
}

TEST(EngineItem, NewEntriesGetTheDefaultHostOfTheirKindAndFreshIds) {
  const AIEngineItemEntity sd = AIEngineItemEntity::newDefEntity();
  EXPECT_EQ(sd.engine, "stable_diffusion");
  EXPECT_FALSE(sd.curUse);
  ASSERT_TRUE(sd.stableDiffusionCfg);
  EXPECT_EQ(sd.stableDiffusionCfg->host, "http://127.0.0.1:7860");
  bool numeric = false;
  EXPECT_GE(sd.id.toLongLong(&numeric), 0);
  EXPECT_TRUE(numeric);
  EXPECT_NE(AIEngineItemEntity::newDefEntity().id, sd.id);
  EXPECT_EQ(AIEngineItemEntity::newDefEntity(false, "server").stableDiffusionCfg->host, "");
  EXPECT_FALSE(AIEngineItemEntity::newDefEntity(false, "Server").stableDiffusionCfg);
}

TEST(EngineItem, ReadsStrictlyAndKeepsAnEmptyHost) {
  const Json good =
      Json::parse(R"({"id":"-9","engine":"server","name":"n","curUse":true,"stableDiffusionCfg":{"host":""}})");
  const AIEngineItemEntity item = AIEngineItemEntity::fromJson(good);
  ASSERT_TRUE(item.stableDiffusionCfg);
  EXPECT_EQ(item.stableDiffusionCfg->host, "");
  EXPECT_EQ(item.nickname, QStringLiteral("n"));
  EXPECT_EQ(item.toJson(), good);

  Json noCfg = good;
  noCfg.erase("stableDiffusionCfg");
  EXPECT_FALSE(AIEngineItemEntity::fromJson(noCfg).stableDiffusionCfg);

  struct Bad {
    const char* key;
    Json value;
  };
  const Bad bads[] = {{"id", 9},
                      {"id", nullptr},
                      {"engine", nullptr},
                      {"name", 3},
                      {"curUse", "true"},
                      {"curUse", nullptr},
                      {"stableDiffusionCfg", "http://x"},
                      {"stableDiffusionCfg", Json{{"host", nullptr}}}};
  for (const Bad& bad : bads) {
    SCOPED_TRACE(std::string(bad.key) + "=" + bad.value.dump());
    Json json = good;
    json[bad.key] = bad.value;
    EXPECT_THROW(AIEngineItemEntity::fromJson(json), RecordReadError);
  }
  EXPECT_THROW(AIEngineItemEntity::fromJson(Json::array()), RecordReadError);
}

TEST(EngineList, ReadsMissingOrNullListAsEmptyAndKeepsOrder) {
  for (const char* empty : {"{}", R"({"list":null})", R"({"list":[]})"}) {
    EXPECT_TRUE(AIEngineListEntity::fromJson(Json::parse(empty)).list.isEmpty()) << empty;
  }
  const Json two = Json::parse(
      R"({"list":[{"id":"2","engine":"stable_diffusion","name":null,"curUse":false,"stableDiffusionCfg":{"host":"h"}},)"
      R"({"id":"1","engine":"server","name":null,"curUse":true,"stableDiffusionCfg":{"host":""}}]})");
  EXPECT_EQ(AIEngineListEntity::fromJson(two).toMap(), two);
  EXPECT_THROW(AIEngineListEntity::fromJson(Json::parse(R"({"list":[1]})")), RecordReadError);
  EXPECT_THROW(AIEngineListEntity::fromJson(Json::parse(R"({"list":{}})")), RecordReadError);
}

class EngineItemNameTest : public l10n_test::TestAssetsTest {};

TEST_F(EngineItemNameTest, DisplayNameFollowsTheEngineKind) {
  writeTables({{"engine_trial", "体验引擎"}, {"engine_sd", "SD 引擎"}}, Json::object(),
              {{"engine_trial", "Trial engine"}, {"engine_sd", "SD engine"}});
  loadAs(Lang::en_US);
  struct Case {
    const char* engine;
    std::optional<QString> nickname;
    const char* shown;
  };
  const Case cases[] = {
      {"server", QStringLiteral("my server"), "Trial engine"},
      {"server", std::nullopt, "Trial engine"},
      {"stable_diffusion", QStringLiteral("desk"), "desk"},
      {"stable_diffusion", std::nullopt, "SD engine"},
      {"other", QStringLiteral("x"), "x"},
      {"other", std::nullopt, "Trial engine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    AIEngineItemEntity item = AIEngineItemEntity::newDefEntity(false, c.engine, QStringLiteral("1"));
    item.nickname = c.nickname;
    EXPECT_EQ(item.name(), QString::fromUtf8(c.shown));
  }
}

}  // namespace
}  // namespace ai_engine_test
