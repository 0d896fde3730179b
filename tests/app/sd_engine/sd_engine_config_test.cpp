#include <gtest/gtest.h>
#include <QFile>

#include "app/ai_engine/sd/stable_diffusion_engine.h"
#include "app/entity/strict_json.h"
#include "foundation/base/async.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/sd_engine/sd_engine_fixture.h"

namespace {

using ai_engine::AIResultCode;
using ai_engine::StableDiffusionGlobalCfg;

const QString kSdModels = QStringLiteral("/sdapi/v1/sd-models");
const QString kSdOptions = QStringLiteral("/sdapi/v1/options");

class SdEngineConfigTest : public sd_test::SdEngineFixture {
 protected:
  ai_engine::AIResult<> connect(ai_engine::AbsAIEngine::CancelToken token = nullptr) {
    return base::runToCompletion(engine_->tryConnect(token), 20000);
  }
  QStringList storedModelNames() {
    QStringList names;
    for (const auto& model : engine_->getConfig()->stable_diffusion.modelList) names << model.model_name;
    return names;
  }
};

TEST_F(SdEngineConfigTest, ConnectionTestStoresTheOriginAndTheWebUisModels) {
  webui_.setModels({"sd15-base.safetensors [6ce0161689]", "dream/shaper_8.safetensors [879db523c3]"});
  StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = webui_.baseUrl() + "/some/path/?x=1";
  cfg.stable_diffusion.modelList.push_back({"stale [1]", "stale", "00"});
  writeSettings(cfg);

  const ai_engine::AIResult<> result = connect();
  ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
  EXPECT_EQ(result.msg, "ok");
  EXPECT_EQ(engine_->getConfig()->stable_diffusion.host, webui_.baseUrl());
  EXPECT_EQ(storedModelNames(), (QStringList{"sd15-base", "dream_shaper_8"}));
  EXPECT_EQ(engine_->getConfig()->stable_diffusion.modelList[0].title, "sd15-base.safetensors [6ce0161689]");

  // Only the caller's flush makes it permanent.
  EXPECT_NE(readText(settingsPath()).indexOf("/some/path/"), -1);
  base::runToCompletion(engine_->flushConfig());
  const Json saved = Json::parse(readText(settingsPath()).toStdString());
  EXPECT_EQ(saved["stable_diffusion"]["host"], webui_.baseUrl().toStdString());
  EXPECT_EQ(saved["stable_diffusion"]["modelList"].size(), 2u);
}

TEST_F(SdEngineConfigTest, WebUiWithoutModelsLeavesOnePlaceholderHoweverOftenItIsTested) {
  webui_.setModels({"old.safetensors [1234567890]"});
  ASSERT_EQ(connect().code, AIResultCode::suc);
  webui_.setModels({});
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_EQ(connect().code, AIResultCode::suc);
    const auto& models = engine_->getConfig()->stable_diffusion.modelList;
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].title, "NULL");
    EXPECT_EQ(models[0].model_name, "NULL");
    EXPECT_EQ(models[0].sha256, "NULL");
  }
}

TEST_F(SdEngineConfigTest, ConnectionTestFailures) {
  auto cancelled = std::make_shared<netx_wrapper::NetXCancelToken>();
  cancelled->cancel();
  const ai_engine::AIResult<> cancel = connect(cancelled);
  EXPECT_EQ(cancel.code, AIResultCode::cancel);
  EXPECT_EQ(cancel.msg, "cancel");

  webui_.setFault(kSdModels, fake_sd_webui::Fault::Garbage);
  const ai_engine::AIResult<> garbage = connect();
  EXPECT_EQ(garbage.code, AIResultCode::fail);

  // An entry that is not a checkpoint record fails the test and keeps the stored list.
  fake_http::FakeHttpServer peer;
  peer.start();
  peer.route("GET", kSdModels, fake_http::FakeReply::json(Json::array({Json{{"title", "a [1]"}}, "b"})));
  {
    auto engine = std::make_unique<ai_engine::StableDiffusionEngine>(entity_);
    StableDiffusionGlobalCfg cfg = settingsForWebUi();
    cfg.stable_diffusion.host = peer.url();
    cfg.stable_diffusion.modelList.push_back({"kept [1]", "kept", "00"});
    writeSettings(cfg);
    const ai_engine::AIResult<> result = base::runToCompletion(engine->tryConnect(), 20000);
    EXPECT_EQ(result.code, AIResultCode::fail);
    EXPECT_FALSE(result.msg.isEmpty());
    ASSERT_EQ(engine->getConfig()->stable_diffusion.modelList.size(), 1u);
    EXPECT_EQ(engine->getConfig()->stable_diffusion.modelList[0].model_name, "kept");
  }

  struct Case {
    QString host;
    QString msg;  // empty: any readable message
  };
  const std::vector<Case> cases{
      {QStringLiteral("http://127.0.0.1:%1").arg(fake_http::FakeHttpServer::refusedPort()), "data is null"},
      {QStringLiteral("127.0.0.1:7860"), ""},
      {QStringLiteral("file:///etc/passwd"), ""},
      {QStringLiteral(""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.toStdString());
    auto engine = std::make_unique<ai_engine::StableDiffusionEngine>(entity_);
    StableDiffusionGlobalCfg cfg = settingsForWebUi();
    cfg.stable_diffusion.host = c.host;
    writeSettings(cfg);
    const ai_engine::AIResult<> result = base::runToCompletion(engine->tryConnect(), 20000);
    EXPECT_EQ(result.code, AIResultCode::fail);
    if (!c.msg.isEmpty()) {
      EXPECT_EQ(result.msg, c.msg);
    }
    EXPECT_FALSE(result.msg.isEmpty());
  }
}

TEST_F(SdEngineConfigTest, CurrentModelIsTheStoredNameTheCheckpointBeginsWith) {
  webui_.setModels({"sd15-base.safetensors [6ce0161689]", "sd15-base-inpaint.safetensors [c6bbc15e32]"});
  ai_engine::AIResult<QString> before = base::runToCompletion(engine_->getCurModel());
  EXPECT_EQ(before.code, AIResultCode::fail);  // nothing loaded yet: nothing asked
  EXPECT_EQ(before.msg, "def");
  EXPECT_TRUE(webui_.requests().empty());

  ASSERT_EQ(connect().code, AIResultCode::suc);
  ai_engine::AIResult<QString> current = base::runToCompletion(engine_->getCurModel());
  ASSERT_EQ(current.code, AIResultCode::suc);
  EXPECT_EQ(current.data, "sd15-base");

  engine_->getConfig()->stable_diffusion.modelList.clear();
  current = base::runToCompletion(engine_->getCurModel());
  EXPECT_EQ(current.data, "sd15-base.safetensors [6ce0161689]");

  webui_.setFault(kSdOptions, fake_sd_webui::Fault::Fail500);
  current = base::runToCompletion(engine_->getCurModel());
  EXPECT_EQ(current.code, AIResultCode::fail);
  EXPECT_EQ(current.msg, "data is null");
}

TEST_F(SdEngineConfigTest, ModelSwitchLoadsTheOperationsModel) {
  webui_.setModels({"sd15-base.safetensors [6ce0161689]", "dreamshaper_8.safetensors [879db523c3]"});
  ASSERT_EQ(connect().code, AIResultCode::suc);
  const auto config = engine_->getConfig();
  const ai_engine::StableDiffusionModel target = config->stable_diffusion.modelList[1];
  config->advance("repaint")->model = target.model_name;

  const ai_engine::AIResult<> switched = base::runToCompletion(engine_->setModelOption(AIOperateKey::repaint), 20000);
  ASSERT_EQ(switched.code, AIResultCode::suc) << switched.msg.toStdString();
  EXPECT_EQ(webui_.currentModel(), "dreamshaper_8.safetensors [879db523c3]");
  const auto posts = received(kSdOptions, "POST");
  ASSERT_EQ(posts.size(), 1u);
  const Json body = Json::parse(posts[0].body.toStdString());
  EXPECT_EQ(base::toQString(body["sd_model_checkpoint"]), target.title);
  EXPECT_EQ(base::toQString(body["sd_checkpoint_hash"]), target.sha256);
  EXPECT_GT(body.size(), 2u);  // the whole options object goes back

  config->advance("text_to_pic")->model = "not-there";
  const size_t before = webui_.requests().size();
  const ai_engine::AIResult<> missing = base::runToCompletion(engine_->setModelOption(AIOperateKey::text_to_pic));
  EXPECT_EQ(missing.code, AIResultCode::fail);
  EXPECT_EQ(missing.msg, "data is null");
  const auto after = webui_.requests();
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back().method, "GET");

  webui_.setFault(kSdOptions, fake_sd_webui::Fault::Fail500);
  EXPECT_EQ(base::runToCompletion(engine_->setModelOption(AIOperateKey::repaint)).code, AIResultCode::fail);
}

TEST_F(SdEngineConfigTest, SettingsFileLoading) {
  // No file: defaults.
  QFile::remove(settingsPath());
  auto cfg = base::runToCompletion(engine_->loadConfig());
  EXPECT_EQ(cfg->stable_diffusion.host, "http://127.0.0.1:7860");
  EXPECT_EQ(cfg->advanceds.size(), 8u);
  EXPECT_EQ(base::runToCompletion(engine_->loadConfig()), cfg);  // held settings come back as they are

  // Empty "advanceds": all eight defaults, the host as written.
  writeText(settingsPath(), R"({"stable_diffusion":{"host":"http://h:1","modelList":[]},"advanceds":{}})");
  cfg = base::runToCompletion(engine_->loadConfig(true));
  EXPECT_EQ(cfg->stable_diffusion.host, "http://h:1");
  ASSERT_EQ(cfg->advanceds.size(), 8u);
  EXPECT_DOUBLE_EQ(cfg->advance("repaint")->pic_diff, 0.75);

  // An empty file keeps what is held.
  writeText(settingsPath(), "");
  EXPECT_EQ(base::runToCompletion(engine_->loadConfig(true)), cfg);

  // A damaged file is an error, never silently replaced by defaults.
  writeText(settingsPath(), R"({"advanceds":{"repaint":{"pic_diff":1}}})");
  EXPECT_THROW(base::runToCompletion(engine_->loadConfig(true)), RecordReadError);
  writeText(settingsPath(), "{not json");
  EXPECT_THROW(base::runToCompletion(engine_->loadConfig(true)), ai_engine::StableDiffusionInputError);
  EXPECT_EQ(readText(settingsPath()), "{not json");
}

TEST_F(SdEngineConfigTest, FlushWritesTheHeldSettingsCompactly) {
  base::runToCompletion(engine_->flushConfig());  // nothing held: nothing written
  EXPECT_EQ(readText(settingsPath()), QString::fromStdString(settingsForWebUi().toJson().dump()));

  auto cfg = base::runToCompletion(engine_->loadConfig());
  cfg->advance("art_fusion")->style_strength = 2.0;
  cfg->advance("art_fusion")->artFusionModel = "Depth";
  base::runToCompletion(engine_->flushConfig());
  const QString text = readText(settingsPath());
  EXPECT_FALSE(text.contains('\n'));
  EXPECT_NE(text.indexOf(R"("artFusionModel":"Depth","style_strength":2.0,)"), -1);

  ai_engine::StableDiffusionEngine other(entity_);
  auto reread = base::runToCompletion(other.loadConfig());
  EXPECT_EQ(QString::fromStdString(reread->toJson().dump()), text);
}

TEST_F(SdEngineConfigTest, HostChangesOnlyOnceSettingsAreHeld) {
  engine_->setHost("http://elsewhere:1");
  EXPECT_EQ(entity_->stableDiffusionCfg->host, webui_.baseUrl());
  const auto fresh = engine_->getConfig();
  EXPECT_EQ(fresh->stable_diffusion.host, "http://127.0.0.1:7860");
  EXPECT_NE(engine_->getConfig(), fresh);  // a default set is not kept

  auto held = base::runToCompletion(engine_->loadConfig());
  engine_->setHost("http://elsewhere:1");
  EXPECT_EQ(entity_->stableDiffusionCfg->host, "http://elsewhere:1");
  EXPECT_EQ(held->stable_diffusion.host, "http://elsewhere:1");
  EXPECT_EQ(engine_->getConfig(), held);
  EXPECT_EQ(QString::fromStdString(
                Json::parse(readText(settingsPath()).toStdString())["stable_diffusion"]["host"].get<std::string>()),
            webui_.baseUrl());
}

TEST_F(SdEngineConfigTest, WebUiEngineReportsNoProgress) {
  const ai_engine::AIJsonResult progress = base::runToCompletion(engine_->aiProgress(Json{{"task_id", "1"}}));
  EXPECT_EQ(progress.code, AIResultCode::fail);
  EXPECT_EQ(progress.msg, "def");
}

}  // namespace
