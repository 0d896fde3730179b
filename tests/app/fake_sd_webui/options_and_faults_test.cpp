#include <gtest/gtest.h>

#include "foundation/base/async.h"
#include "tests/app/fake_sd_webui/webui_client.h"

namespace sdfake_test {
namespace {

using fake_sd_webui::Fault;
using Options = WebUiFixture;
using Faults = WebUiFixture;

TEST_F(Options, SwitchingTheCheckpointAcceptsItsAliasesAndRefusesUnknownOnes) {
  const Json models = get("/sdapi/v1/sd-models").json();
  ASSERT_EQ(models.size(), 2u);
  const std::string second = models[1]["title"];
  const std::string sha256 = models[1]["sha256"];
  EXPECT_EQ(sha256.size(), 64u);
  EXPECT_EQ(webUi_.currentModel(), QString::fromStdString(models[0]["title"].get<std::string>()));

  // The engine posts back the whole options object with the two checkpoint keys changed.
  Json options = get("/sdapi/v1/options").json();
  EXPECT_EQ(options["sd_model_checkpoint"], models[0]["title"]);
  options["sd_model_checkpoint"] = second;
  options["sd_checkpoint_hash"] = sha256;
  const Answer switched = postJson("/sdapi/v1/options", options);
  EXPECT_EQ(switched.status, 200);
  EXPECT_EQ(webUi_.currentModel(), QString::fromStdString(second));
  EXPECT_EQ(get("/sdapi/v1/options").json()["sd_model_checkpoint"], second);

  // Another alias of the first model loads it under its title.
  EXPECT_EQ(postJson("/sdapi/v1/options", Json{{"sd_model_checkpoint", models[0]["model_name"]}}).status, 200);
  EXPECT_EQ(webUi_.currentModel(), QString::fromStdString(models[0]["title"].get<std::string>()));

  const Answer unknown = postJson("/sdapi/v1/options", Json{{"sd_model_checkpoint", "missing.safetensors"}});
  ASSERT_EQ(unknown.status, 500);
  EXPECT_EQ(unknown.json()["errors"], "model 'missing.safetensors' not found");
  EXPECT_EQ(webUi_.currentModel(), QString::fromStdString(models[0]["title"].get<std::string>()));
  EXPECT_EQ(postJson("/sdapi/v1/options", Json::array()).status, 422);
}

TEST_F(Options, ModelsWithoutAHashListNoSha256) {
  webUi_.setModels({"sub/unhashed.ckpt", "hashed.safetensors [0123456789]"});
  const Json models = get("/sdapi/v1/sd-models").json();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]["model_name"], "sub_unhashed");
  EXPECT_TRUE(models[0]["sha256"].is_null());
  EXPECT_EQ(models[1]["sha256"].get<std::string>().substr(0, 10), "0123456789");
  EXPECT_EQ(webUi_.currentModel(), "sub/unhashed.ckpt");
  webUi_.setModels({});
  EXPECT_TRUE(get("/sdapi/v1/sd-models").json().empty());
  EXPECT_TRUE(get("/sdapi/v1/options").json()["sd_model_checkpoint"].is_null());
}

TEST_F(Faults, EachFaultChangesOnlyTheAnswersOfItsPath) {
  struct Case {
    Fault fault;
    int status;
    bool json;
  };
  const std::vector<Case> cases{
      {Fault::Fail500, 500, true}, {Fault::Garbage, 200, false}, {Fault::BadImage, 200, true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(int(testCase.fault));
    webUi_.setFault("/sdapi/v1/txt2img", testCase.fault);
    const Answer faulty = postJson("/sdapi/v1/txt2img", txt2img());
    EXPECT_EQ(faulty.status, testCase.status);
    EXPECT_EQ(Json::accept(faulty.body.constBegin(), faulty.body.constEnd()), testCase.json);
    if (testCase.fault == Fault::BadImage) EXPECT_TRUE(decodePicture(faulty.json()["images"][0]).isNull());
    EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200);
  }
  webUi_.setFault("/sdapi/v1/txt2img", Fault::None);
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", txt2img()).status, 200);
}

TEST_F(Faults, AFaultForEveryPathYieldsToAPathsOwn) {
  webUi_.setFault("", Fault::Fail500);
  webUi_.setFault("/sdapi/v1/sd-models", Fault::Delay, 1);
  EXPECT_EQ(get("/sdapi/v1/options").status, 500);
  EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200);
  // A failed switch does not switch.
  const QString before = webUi_.currentModel();
  webUi_.setFault("/sdapi/v1/options", Fault::Fail500);
  webUi_.setFault("", Fault::None);
  EXPECT_EQ(postJson("/sdapi/v1/options", Json{{"sd_model_checkpoint", "dreamshaper_8"}}).status, 500);
  EXPECT_EQ(webUi_.currentModel(), before);
}

TEST_F(Faults, StalledRequestsAreRecordedAndNeverAnswered) {
  webUi_.setFault("/sdapi/v1/img2img", Fault::Stall);
  QNetworkReply* reply = startPost("/sdapi/v1/img2img", img2img());
  ASSERT_TRUE(base::processEventsUntil([&] { return !webUi_.requests().empty(); }, 20000));
  // A second request behind it still gets through, so the server itself is not stuck.
  EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200);
  EXPECT_FALSE(reply->isFinished());
  const auto requests = webUi_.requests();
  EXPECT_EQ(requests[0].path, "/sdapi/v1/img2img");
  EXPECT_EQ(requests[0].status, 0);
  reply->abort();
  reply->deleteLater();
}

TEST_F(Faults, DelayedAnswersAreTheNormalOnes) {
  webUi_.setFault("/sdapi/v1/txt2img", Fault::Delay, 50);
  const Answer answer = wait(startPost("/sdapi/v1/txt2img", txt2img(16, 16)));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(decodePicture(answer.json()["images"][0]).size(), QSize(16, 16));
}

TEST_F(Faults, ACountedFaultAnswersThatManyRequestsThenTheNormalAnswer) {
  webUi_.setFault("/sdapi/v1/txt2img", Fault::Fail500, 0, 2);
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", txt2img()).status, 500);
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", txt2img()).status, 500);
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", txt2img()).status, 200);
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", txt2img()).status, 200);
}

TEST_F(Options, EveryRequestIsRecordedWithItsAnswer) {
  get("/controlnet/model_list?update=true");
  postJson("/sdapi/v1/txt2img", Json{{"steps", "x"}});
  const auto requests = webUi_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/controlnet/model_list");
  EXPECT_EQ(requests[0].query, "update=true");
  EXPECT_EQ(requests[0].status, 200);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].status, 422);
  EXPECT_EQ(Json::parse(requests[1].body.constBegin(), requests[1].body.constEnd()), (Json{{"steps", "x"}}));
}

}  // namespace
}  // namespace sdfake_test
