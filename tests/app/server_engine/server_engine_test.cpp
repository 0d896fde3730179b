// The server engine's answers: failures of storage and of the service, progress queries, and its
// settings.
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/server/ai_task_detail.h"
#include "app/cloud/assets_manager.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/server_engine/server_engine_fixture.h"

namespace server_engine_test {
namespace {

using ai_engine::AIResultCode;
using fake_account_service::Behaviour;
using fake_upload::FakeUploadServer;

class ServerEngineTest : public ServerEngineFixture {
 protected:
  void SetUp() override {
    ServerEngineFixture::SetUp();
    img_ = writeFile("source.png", "source-bytes");
    service_.setData(submitPath(), Json{{"task_id", "t-1"}, {"output_name", "out-1"}});
  }

  static QString submitPath() { return QString::fromLatin1(ApiPath::aiTaskSubmit); }
  static QString progressPath() { return QString::fromLatin1(ApiPath::aiTaskInfo); }

  Json repaintMap() const {
    return Json{{"img", img_.toStdString()}, {"mask", writeMask().toStdString()}, {"w", 64}, {"h", 64}, {"prompt", "p"},
                {"negative_prompt", "n"}};
  }
  QString writeMask() const { return dir_.filePath("source.png"); }

  QString settingsPath() const {
    return services_factory::of<cloud::AssetsManager>().usrPath + QStringLiteral("/server_-9.json");
  }

  QString img_;
};

TEST_F(ServerEngineTest, AnInputStorageDoesNotTakeEndsTheCallBeforeAnythingIsSubmitted) {
  struct Case {
    const char* name;
    std::function<void(Json&)> arrange;
    int uploadsAttempted;  // none after the first that fails
  };
  const Case cases[] = {
      {"upload host refuses",
       [this](Json&) { upload_->setBehaviour(FakeUploadServer::Step::form, FakeUploadServer::Behaviour::fail, 403); },
       1},
      {"upload host answers garbage",
       [this](Json&) {
         upload_->setBehaviour(FakeUploadServer::Step::form, FakeUploadServer::Behaviour::wrongAnswer, 200);
       },
       1},
      {"second input file is missing", [this](Json& map) { map["img"] = dir_.filePath("gone.png").toStdString(); }, 1},
      {"token expired and no fresh one", [this](Json&) { account_->token["expired"] = 0; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    upload_->clearRequests();
    upload_->setBehaviour(FakeUploadServer::Step::form, FakeUploadServer::Behaviour::right);
    account_->token["expired"] = QDateTime::currentSecsSinceEpoch() + 3600;
    Json map = repaintMap();
    c.arrange(map);
    auto engine = makeEngine();

    const auto result = run(engine->aiFunc(AIOperateKey::repaint, map, nullptr));

    EXPECT_EQ(result.code, AIResultCode::upload_fail);
    EXPECT_EQ(result.msg, "upload fail");
    EXPECT_FALSE(result.data);
    EXPECT_EQ(uploadedKeys().size(), c.uploadsAttempted);
    EXPECT_TRUE(service_.requestsTo(submitPath()).isEmpty());
  }
}

TEST_F(ServerEngineTest, ASubmitTheServiceDoesNotAcceptIsDataIsNull) {
  struct Case {
    const char* name;
    std::function<void(fake_account_service::FakeAccountService&)> arrange;
  };
  const Case cases[] = {
      {"code other than 1", [](auto& s) { s.answer(submitPath(), Behaviour::wrong); }},
      {"code 1 without data", [](auto& s) { s.setRawBody(submitPath(), R"({"code": 1, "msg": "", "data": null})"); }},
      {"connection closed", [](auto& s) { s.answer(submitPath(), Behaviour::refuse); }},
      {"server error", [](auto& s) { s.setRawBody(submitPath(), "oops", 500); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(service_);
    auto engine = makeEngine();
    const auto result = run(engine->aiFunc(AIOperateKey::text_to_pic, repaintMap(), nullptr));
    EXPECT_EQ(result.code, AIResultCode::fail);
    EXPECT_EQ(result.msg, "data is null");
    EXPECT_FALSE(result.data);
  }
}

TEST_F(ServerEngineTest, ACancelledSubmitIsAFailureNotACancel) {
  service_.answer(submitPath(), Behaviour::stall);
  auto token = std::make_shared<netx_wrapper::NetXCancelToken>();
  auto engine = makeEngine();
  // Cancelled once the service holds the request, as a user would while it hangs.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!service_.requestsTo(submitPath()).isEmpty()) token->cancel(QStringLiteral("user cancel"));
  });
  watch.start(1);
  const auto result = run(engine->aiFunc(AIOperateKey::text_to_pic, repaintMap(), token));
  EXPECT_EQ(engine->cancelToken, token);
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "data is null");
}

TEST_F(ServerEngineTest, AScreenMayDropTheEngineWhileItsTaskIsOnItsWay) {
  service_.answer(submitPath(), Behaviour::stall);
  auto token = std::make_shared<netx_wrapper::NetXCancelToken>();
  auto engine = makeEngine();
  auto task = engine->aiFunc(AIOperateKey::repaint, repaintMap(), token);
  ASSERT_TRUE(base::processEventsUntil([&] { return !service_.requestsTo(submitPath()).isEmpty(); }, 20000));
  engine.reset();
  token->cancel(QStringLiteral("user cancel"));
  const auto result = run(std::move(task));
  EXPECT_EQ(result.msg, "data is null");
}

TEST_F(ServerEngineTest, MattingHasNoTaskAndContactsNobody) {
  auto engine = makeEngine();
  const auto result = run(engine->aiFunc(AIOperateKey::ai_matting, repaintMap(), nullptr));
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "def");
  EXPECT_TRUE(upload_->requests().isEmpty());
  EXPECT_TRUE(service_.requestsTo(submitPath()).isEmpty());
}

TEST_F(ServerEngineTest, MissingSettingsRaiseExceptForStyleFusionWhichFailsQuietly) {
  const Json onlyUpscale{{"stable_diffusion", {{"host", ""}, {"modelList", Json::array()}}},
                         {"advanceds", {{"non_destructive", ai_engine::StableDiffusionAdvanceCfg::defCfg().toJson()}}}};
  writeSettings(QByteArray::fromStdString(onlyUpscale.dump()));
  auto engine = makeEngine();

  EXPECT_THROW(run(engine->aiFunc(AIOperateKey::repaint, repaintMap(), nullptr)), std::exception);

  Json style = repaintMap();
  style["img1"] = "https://styles.example/s.png";
  auto result = run(engine->aiFunc(AIOperateKey::art_fusion, style, nullptr));
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "def");

  // Upscaling sends none of the settings, so it runs without its entry too.
  writeSettings(QByteArray::fromStdString(
      Json{{"advanceds", {{"repaint", ai_engine::StableDiffusionAdvanceCfg::defCfg().toJson()}}}}.dump()));
  Json upscale{{"img", img_.toStdString()}, {"upscaling_resize", 2}, {"upscaler_1", "SwinIR_4x"}};
  EXPECT_EQ(run(engine->aiFunc(AIOperateKey::non_destructive, upscale, nullptr)).code, AIResultCode::suc);

  writeSettings("{not json");
  result = run(engine->aiFunc(AIOperateKey::art_fusion, style, nullptr));
  EXPECT_EQ(result.msg, "def");
  EXPECT_EQ(service_.requestsTo(submitPath()).size(), 1);  // the upscale only
}

TEST_F(ServerEngineTest, ProgressSendsTheQueryAndReadsTheDetail) {
  service_.setData(progressPath(), Json{{"total", 12}, {"progress", 0}, {"sort", 3}, {"time", 95}});
  auto engine = makeEngine();

  auto result = run(engine->aiProgress(Json{{"task_id", "t-1"}}));
  ASSERT_EQ(result.code, AIResultCode::suc);
  const auto detail = ai_engine::AiTaskDetail::fromJson(*result.data);
  EXPECT_EQ(detail.total, 12);
  EXPECT_EQ(detail.progress, 0);
  EXPECT_EQ(detail.time, 95);
  EXPECT_EQ(service_.lastFieldKeys(progressPath()).first(), "task_id");

  result =
      run(engine->aiProgress(Json{{"task_id", "t-1"}, {"last_total", *detail.total}, {"last_time", *detail.time}}));
  EXPECT_EQ(result.code, AIResultCode::suc);
  const auto fields = service_.lastFields(progressPath());
  ASSERT_GE(fields.size(), 3);
  EXPECT_EQ(fields[0], (QPair<QString, QString>{"task_id", "t-1"}));
  EXPECT_EQ(fields[1], (QPair<QString, QString>{"last_total", "12"}));
  EXPECT_EQ(fields[2], (QPair<QString, QString>{"last_time", "95"}));
  EXPECT_TRUE(service_.lastFieldKeys(progressPath()).contains("token"));

  service_.answer(progressPath(), Behaviour::wrong);
  result = run(engine->aiProgress(Json{{"task_id", "t-1"}}));
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "data is null");
}

TEST_F(ServerEngineTest, ConnectingNeedsNoNetworkAndOffersTheOneServiceModel) {
  service_.stop();
  auto engine = makeEngine();
  const auto connected = run(engine->tryConnect());
  EXPECT_EQ(connected.code, AIResultCode::suc);
  EXPECT_EQ(connected.msg, "ok");
  const auto& models = engine->getConfig()->stable_diffusion.modelList;
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].title, "Lumetra");
  EXPECT_EQ(models[0].model_name, "Lumetra-Model");
  EXPECT_EQ(models[0].sha256, "NULL");
  EXPECT_EQ(run(engine->getCurModel()).data, QStringLiteral("Lumetra-Model"));
  EXPECT_EQ(run(engine->setModelOption(AIOperateKey::repaint)).code, AIResultCode::suc);
  EXPECT_FALSE(QFile::exists(settingsPath()));  // the model list lives in memory only
}

TEST_F(ServerEngineTest, LoadingTheSettingsFile) {
  auto engine = makeEngine();
  // Missing file: the defaults, kept.
  auto config = run(engine->loadConfig());
  EXPECT_EQ(config->advanceds.size(), 8u);
  EXPECT_EQ(run(engine->loadConfig()), config);

  // An empty "advanceds" takes every default entry, in memory only.
  writeSettings(R"({"stable_diffusion": {"host": "h", "modelList": []}, "advanceds": {}})");
  const auto reloaded = run(engine->loadConfig(true));
  EXPECT_EQ(reloaded, config) << "the object handed out earlier stays the engine's";
  EXPECT_EQ(reloaded->stable_diffusion.host, "h");
  ASSERT_EQ(reloaded->advanceds.size(), 8u);
  EXPECT_DOUBLE_EQ(reloaded->advance("repaint")->pic_diff, 0.75);

  // Changes flushed come back on the next forced load.
  reloaded->advance("repaint")->sampling_step = 44;
  run(engine->flushConfig());
  auto other = makeEngine();
  EXPECT_EQ(run(other->loadConfig())->advance("repaint")->sampling_step, 44);

  writeSettings("{broken");
  EXPECT_THROW(run(engine->loadConfig(true)), std::exception);
}

TEST_F(ServerEngineTest, FlushWithoutSettingsWritesNothingAndGetConfigKeepsNothing) {
  auto engine = makeEngine();
  run(engine->flushConfig());
  EXPECT_FALSE(QFile::exists(settingsPath()));
  EXPECT_NE(engine->getConfig(), engine->getConfig());
}

}  // namespace
}  // namespace server_engine_test
