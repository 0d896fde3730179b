#include <memory>

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/engine_cfg_file.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "tests/app/ai_engine/ai_engine_fixture.h"

namespace ai_engine_test {
namespace {

using ai_engine::AbsAIEngine;
using ai_engine::AIEngineItemEntity;
using ai_engine::EngineCfgFile;
using ai_engine::StableDiffusionGlobalCfg;

class EngineCfgSaveTest : public AiEngineTest {
 protected:
  static std::unique_ptr<AbsAIEngine> engineFor(const char* engine, const char* id) {
    return ai_engine::AIFactory::obtainEngine(std::make_shared<AIEngineItemEntity>(
        AIEngineItemEntity::newDefEntity(false, QString::fromUtf8(engine), QString::fromUtf8(id))));
  }
  StableDiffusionGlobalCfg onFile(const QString& name) const {
    return StableDiffusionGlobalCfg::fromJson(Json::parse(readBytes(name).toStdString()));
  }
};

TEST_F(EngineCfgSaveTest, TwoWindowsSavingOneEngineKeepEachOthersChanges) {
  for (const char* engine : {"stable_diffusion", "server"}) {
    SCOPED_TRACE(engine);
    const QString name = QString::fromUtf8(engine) + QStringLiteral("_5.json");
    StableDiffusionGlobalCfg start = StableDiffusionGlobalCfg::defCfg();
    start.stable_diffusion.host = QStringLiteral("http://127.0.0.1:1");
    writeBytes(name, QByteArray::fromStdString(start.toJson().dump()));

    auto mine = engineFor(engine, "5");
    auto theirs = engineFor(engine, "5");
    const AbsAIEngine::Config mineCfg = run(mine->loadConfig());
    const AbsAIEngine::Config theirCfg = run(theirs->loadConfig());

    mineCfg->advance("text_to_pic")->sampling_step = 41;
    mineCfg->stable_diffusion.host = QStringLiteral("http://127.0.0.1:2");
    run(mine->flushConfig());
    theirCfg->advance("repaint")->pic_diff = 0.5;  // their copy still says 30 steps and the old host
    run(theirs->flushConfig());

    StableDiffusionGlobalCfg saved = onFile(name);
    EXPECT_EQ(saved.advance("text_to_pic")->sampling_step, 41);
    EXPECT_EQ(saved.stable_diffusion.host, QStringLiteral("http://127.0.0.1:2"));
    EXPECT_DOUBLE_EQ(saved.advance("repaint")->pic_diff, 0.5);
    // The saving window's copy now shows the file as written.
    EXPECT_EQ(theirCfg->advance("text_to_pic")->sampling_step, 41);

    // A value both windows change: the later save wins; an untouched one is not put back.
    mineCfg->advance("repaint")->pic_diff = 0.9;
    run(mine->flushConfig());
    EXPECT_DOUBLE_EQ(onFile(name).advance("repaint")->pic_diff, 0.9);
    run(theirs->flushConfig());
    EXPECT_DOUBLE_EQ(onFile(name).advance("repaint")->pic_diff, 0.9);
    theirCfg->advance("repaint")->pic_diff = 0.2;
    run(theirs->flushConfig());
    saved = onFile(name);
    EXPECT_DOUBLE_EQ(saved.advance("repaint")->pic_diff, 0.2);
    EXPECT_EQ(saved.advance("text_to_pic")->sampling_step, 41);
  }
}

TEST_F(EngineCfgSaveTest, AFileThatCannotBeReadIsMovedAsideAndTheChangeSaved) {
  for (const char* engine : {"stable_diffusion", "server"}) {
    SCOPED_TRACE(engine);
    const QString name = QString::fromUtf8(engine) + QStringLiteral("_6.json");
    auto window = engineFor(engine, "6");
    const AbsAIEngine::Config cfg = run(window->loadConfig());
    int step = 12;
    for (const QByteArray& damaged :
         {QByteArray("{broken"), QByteArray(R"({"advanceds":{"repaint":{"pic_diff":1}}})")}) {
      SCOPED_TRACE(damaged.toStdString());
      cfg->advance("repaint")->sampling_step = ++step;
      writeBytes(name, damaged);
      run(window->flushConfig());
      EXPECT_EQ(onFile(name).advance("repaint")->sampling_step, step);
      EXPECT_EQ(cfg->advance("repaint")->sampling_step, step);
      bool kept = false;
      for (const QString& aside : QDir(usrFolder()).entryList({name + ".damaged-*"}, QDir::Files))
        kept = kept || readBytes(aside) == damaged;
      EXPECT_TRUE(kept);
    }
  }
}

TEST_F(EngineCfgSaveTest, AnEmptiedFileTakesTheWindowsWholeCopy) {
  for (const char* engine : {"stable_diffusion", "server"}) {
    SCOPED_TRACE(engine);
    const QString name = QString::fromUtf8(engine) + QStringLiteral("_9.json");
    StableDiffusionGlobalCfg start = StableDiffusionGlobalCfg::defCfg();
    start.stable_diffusion.host = QStringLiteral("http://127.0.0.1:9");
    writeBytes(name, QByteArray::fromStdString(start.toJson().dump()));
    auto window = engineFor(engine, "9");
    const AbsAIEngine::Config cfg = run(window->loadConfig());
    writeBytes(name, "");
    cfg->advance("repaint")->sampling_step = 13;
    run(window->flushConfig());
    const StableDiffusionGlobalCfg saved = onFile(name);
    EXPECT_EQ(saved.advance("repaint")->sampling_step, 13);
    EXPECT_EQ(saved.stable_diffusion.host, QStringLiteral("http://127.0.0.1:9"));  // not the default host
  }
}

TEST(EngineCfgMerge, ChangesLandOnWhatTheFileHoldsNow) {
  struct Case {
    const char* name;
    const char* target;
    const char* before;
    const char* after;
    const char* expected;
  };
  const Case cases[] = {
      {"untouched members keep the file's values", R"({"a":1,"b":{"x":1,"y":2}})", R"({"a":0,"b":{"x":0,"y":0}})",
       R"({"a":0,"b":{"x":5,"y":0}})", R"({"a":1,"b":{"x":5,"y":2}})"},
      {"a list is replaced whole", R"({"l":[1,2,3]})", R"({"l":[1]})", R"({"l":[1,4]})", R"({"l":[1,4]})"},
      {"a member new to this window is added", R"({"a":1})", R"({})", R"({"n":{"k":true}})",
       R"({"a":1,"n":{"k":true}})"},
      {"a member this window dropped goes", R"({"a":1,"d":3})", R"({"d":2})", R"({})", R"({"a":1})"},
      {"a changed object the file lacks arrives whole", R"({})", R"({"o":{"x":1,"y":1}})", R"({"o":{"x":2,"y":1}})",
       R"({"o":{"x":2,"y":1}})"},
      {"no change, no difference", R"({"a":7})", R"({"a":1})", R"({"a":1})", R"({"a":7})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json target = Json::parse(c.target);
    EngineCfgFile::applyChanges(target, Json::parse(c.before), Json::parse(c.after));
    EXPECT_EQ(target, Json::parse(c.expected)) << target.dump();
  }
}

TEST_F(EngineCfgSaveTest, TwoProcessesSavingAtOnceLoseNoChange) {
  constexpr int kEach = 25;
  StableDiffusionGlobalCfg start = StableDiffusionGlobalCfg::defCfg();
  writeBytes("stable_diffusion_8.json", QByteArray::fromStdString(start.toJson().dump()));
  auto launch = [&](const QString& operation) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(ENGINE_CFG_WRITER_PATH));
    process->setArguments(
        {usrFolder(), QStringLiteral("stable_diffusion"), QStringLiteral("8"), operation, QString::number(kEach)});
    process->start();
    return process;
  };
  auto a = launch(QStringLiteral("text_to_pic"));
  auto b = launch(QStringLiteral("repaint"));
  for (QProcess* writer : {a.get(), b.get()}) {
    ASSERT_TRUE(writer->waitForFinished(180000));
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
  }
  const StableDiffusionGlobalCfg saved = onFile("stable_diffusion_8.json");
  EXPECT_EQ(saved.advance("text_to_pic")->sampling_step, 100 + kEach - 1);
  EXPECT_EQ(saved.advance("repaint")->sampling_step, 100 + kEach - 1);
  EXPECT_EQ(saved.advance("similarity_graph")->sampling_step, 30);
}

}  // namespace
}  // namespace ai_engine_test
