#include <memory>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "tests/app/ai_engine/ai_engine_fixture.h"

namespace ai_engine_test {
namespace {

using ai_engine::AbsAIEngine;
using ai_engine::AIEngineItemEntity;
using ai_engine::AIEngineManager;

// Only the settings-file and list operations the base provides are under test here.
class SettingsOnlyEngine : public AbsAIEngine {
 public:
  using AbsAIEngine::AbsAIEngine;
  QCoro::Task<ai_engine::AIResult<>> tryConnect(CancelToken) override { co_return {}; }
  QCoro::Task<Config> loadConfig(bool) override { co_return Config(); }
  QCoro::Task<void> flushConfig() override { co_return; }
  Config getConfig() override { return Config(); }
  QCoro::Task<ai_engine::AIResult<QString>> getCurModel() override { co_return {}; }
  QCoro::Task<ai_engine::AIResult<>> setModelOption(AIOperateKey) override { co_return {}; }
  void setHost(QString) override {}
  QCoro::Task<ai_engine::AIJsonResult> aiFunc(AIOperateKey, Json, CancelToken) override { co_return {}; }
  QCoro::Task<ai_engine::AIJsonResult> aiProgress(Json) override { co_return {}; }
};

std::shared_ptr<AIEngineItemEntity> entry(const char* engine, const char* id) {
  return std::make_shared<AIEngineItemEntity>(AIEngineItemEntity::newDefEntity(false, engine, QString::fromUtf8(id)));
}

using EngineSettingsFileTest = AiEngineTest;

TEST_F(EngineSettingsFileTest, EachEntryHasItsOwnFileInTheUserFolder) {
  EXPECT_EQ(SettingsOnlyEngine(entry("server", "-9"))._getCfgName(), "server_-9.json");
  EXPECT_EQ(SettingsOnlyEngine(entry("stable_diffusion", "123"))._getCfgName(), "stable_diffusion_123.json");
  EXPECT_EQ(SettingsOnlyEngine(entry("stable_diffusion", "123"))._getCfgFile(), file("stable_diffusion_123.json"));

  // The engine serves the entry itself: a later change of the entry names another file.
  auto item = entry("stable_diffusion", "1");
  SettingsOnlyEngine engine(item);
  item->id = QStringLiteral("2");
  EXPECT_EQ(engine._getCfgName(), "stable_diffusion_2.json");
}

TEST_F(EngineSettingsFileTest, ReadWriteAndDeleteGoThroughTheAssetsStorage) {
  SettingsOnlyEngine a(entry("stable_diffusion", "1"));
  SettingsOnlyEngine b(entry("stable_diffusion", "2"));
  EXPECT_EQ(run(a.readCfg()), std::nullopt);
  run(a.delConfig());  // missing file: no error

  QDir(usrFolder()).removeRecursively();  // the folder is made when needed
  run(a.writeCfg(R"({"advanceds":{}})"));
  run(b.writeCfg("second"));
  EXPECT_EQ(run(a.readCfg()), QStringLiteral(R"({"advanceds":{}})"));
  run(a.writeCfg("replaced"));
  EXPECT_EQ(run(a.readCfg()), QStringLiteral("replaced"));

  run(a.delConfig());
  EXPECT_FALSE(QFile::exists(file("stable_diffusion_1.json")));
  EXPECT_EQ(run(a.readCfg()), std::nullopt);
  EXPECT_EQ(run(b.readCfg()), QStringLiteral("second"));
}

TEST_F(EngineSettingsFileTest, CheckExistMatchesHostsOfTheListInMemoryExactly) {
  AIEngineManager& manager = AIEngineManager::instance();
  AIEngineItemEntity server = AIEngineItemEntity::newDefEntity(true, "server", QStringLiteral("-9"));
  AIEngineItemEntity sd = AIEngineItemEntity::newDefEntity(false, "stable_diffusion", QStringLiteral("1"));
  AIEngineItemEntity bare = AIEngineItemEntity::newDefEntity(false, "other", QStringLiteral("2"));
  manager.data.list = {server, sd, bare};
  // A file that says otherwise is not read.
  writeBytes("ai_cfg.json", R"({"list":[]})");

  struct Case {
    std::optional<QString> host;
    bool exists;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {QStringLiteral(""), false},  // the server entry's empty host never matches
      {QStringLiteral("http://127.0.0.1:7860"), true},
      {QStringLiteral("http://127.0.0.1:7860/"), false},
      {QStringLiteral(" http://127.0.0.1:7860"), false},
      {QStringLiteral("HTTP://127.0.0.1:7860"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.value_or("<none>").toStdString());
    EXPECT_EQ(AbsAIEngine::checkExist(c.host), c.exists);
  }
}

}  // namespace
}  // namespace ai_engine_test
