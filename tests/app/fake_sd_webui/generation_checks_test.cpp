#include <gtest/gtest.h>

#include "tests/app/fake_sd_webui/webui_client.h"

namespace sdfake_test {
namespace {

using GenerationChecks = WebUiFixture;

struct TypeCase {
  const char* path;
  const char* field;
  Json value;
  const char* type;
};

Json bodyFor(const QString& path) {
  if (path == QLatin1String("/sdapi/v1/img2img")) return WebUiFixture::img2img();
  if (path == QLatin1String("/sdapi/v1/extra-single-image")) {
    return Json{{"resize_mode", 0}, {"upscaling_resize", 2}, {"upscaler_1", "SwinIR_4x"}, {"image", pngText(16, 16)}};
  }
  return WebUiFixture::txt2img();
}

TEST_F(GenerationChecks, WrongTypesAre422WithTheFieldLocation) {
  const std::vector<TypeCase> cases{
      {"/sdapi/v1/txt2img", "steps", "twenty", "type_error.integer"},
      {"/sdapi/v1/txt2img", "width", 512.5, ""},  // truncated like int(), accepted
      {"/sdapi/v1/txt2img", "cfg_scale", Json::object(), "type_error.float"},
      {"/sdapi/v1/txt2img", "prompt", Json::array({"a"}), "type_error.str"},
      {"/sdapi/v1/txt2img", "seed", "1.5", "type_error.integer"},
      {"/sdapi/v1/txt2img", "restore_faces", "maybe", "type_error.bool"},
      {"/sdapi/v1/txt2img", "alwayson_scripts", Json::array(), "type_error.dict"},
      {"/sdapi/v1/img2img", "init_images", "abc", "type_error.list"},
      {"/sdapi/v1/img2img", "inpaint_full_res", 2, "type_error.bool"},
      {"/sdapi/v1/img2img", "denoising_strength", "strong", "type_error.float"},
      {"/sdapi/v1/img2img", "mask", Json::object(), "type_error.str"},
      {"/sdapi/v1/img2img", "resize_mode", Json::array(), "type_error.integer"},
      {"/sdapi/v1/extra-single-image", "upscaling_resize", 9, "value_error.number.not_le"},
      {"/sdapi/v1/extra-single-image", "upscaling_resize", 0.5, "value_error.number.not_ge"},
      {"/sdapi/v1/extra-single-image", "image", nullptr, "type_error.none.not_allowed"},
      {"/sdapi/v1/extra-single-image", "resize_mode", "0", "value_error.const"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.path) + " " + testCase.field + "=" + testCase.value.dump());
    Json body = bodyFor(QString::fromLatin1(testCase.path));
    body[testCase.field] = testCase.value;
    const Answer answer = postJson(QString::fromLatin1(testCase.path), body);
    if (std::string(testCase.type).empty()) {
      EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
      continue;
    }
    ASSERT_EQ(answer.status, 422) << answer.body.toStdString();
    const Json detail = answer.detail();
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0]["loc"], Json::array({"body", testCase.field}));
    EXPECT_EQ(detail[0]["type"], testCase.type);
    EXPECT_TRUE(detail[0]["msg"].is_string());
  }
}

TEST_F(GenerationChecks, CoercionsTheRealModelsAllowPass) {
  Json body = img2img();
  body["steps"] = "20";
  body["width"] = 64.0;
  body["inpaint_full_res"] = 0;  // our inpaint body sends integers here
  body["eta"] = nullptr;
  body["prompt"] = 5;
  body["mask"] = "";
  body["unknown_field"] = Json{{"anything", true}};
  const Answer answer = postJson("/sdapi/v1/img2img", body);
  ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
  const Json parameters = answer.json()["parameters"];
  EXPECT_EQ(parameters["steps"], 20);
  EXPECT_EQ(parameters["inpaint_full_res"], false);
  EXPECT_FALSE(parameters.contains("unknown_field"));
}

TEST_F(GenerationChecks, BodiesThatAreNotJsonObjectsAre422) {
  struct Case {
    QByteArray body;
    QByteArray contentType;
  };
  // Qt posts without a content type as form data; the WebUI then sees no JSON at all.
  const std::vector<Case> cases{{"{\"prompt\": \"a\"}", "application/x-www-form-urlencoded"},
                                {"{\"prompt\": ", "application/json"},
                                {"[1, 2]", "application/json"},
                                {"", "application/json"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.body.toStdString() + " as " + testCase.contentType.toStdString());
    const Answer answer = post("/sdapi/v1/txt2img", testCase.body, testCase.contentType);
    ASSERT_EQ(answer.status, 422);
    EXPECT_EQ(answer.detail()[0]["loc"][0], "body");
  }
  EXPECT_EQ(post("/sdapi/v1/txt2img", "{\"width\": 64, \"height\": 64}", "application/vnd.x+json").status, 200);
}

TEST_F(GenerationChecks, Img2ImgWithoutInitImagesIs404) {
  for (const bool explicitNull : {true, false}) {
    Json body = img2img();
    if (explicitNull)
      body["init_images"] = nullptr;
    else
      body.erase("init_images");
    const Answer answer = postJson("/sdapi/v1/img2img", body);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.json()["detail"], "Init image not found");
  }
}

TEST_F(GenerationChecks, SamplersAreCheckedByNameSchedulerSuffixOrLegacyIndex) {
  struct Case {
    Json name;
    Json index;
    int status;
  };
  const std::vector<Case> cases{{"Euler a", nullptr, 200}, {"DPM++ 2M Karras", nullptr, 200}, {"k_euler", nullptr, 200},
                                {"", "DDIM", 200},         {"Nonexistent", nullptr, 400},     {"", "Nonexistent", 400},
                                {"euler", nullptr, 400}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name.dump() + " / " + testCase.index.dump());
    Json body = txt2img();
    body["sampler_name"] = testCase.name;
    if (!testCase.index.is_null()) body["sampler_index"] = testCase.index;
    const Answer answer = postJson("/sdapi/v1/txt2img", body);
    EXPECT_EQ(answer.status, testCase.status);
    if (testCase.status == 400) EXPECT_EQ(answer.json()["detail"], "Sampler not found");
  }
}

TEST_F(GenerationChecks, AnswersCarryRealPicturesOfTheRequestedSize) {
  const Answer single = postJson("/sdapi/v1/txt2img", txt2img(72, 40));
  ASSERT_EQ(single.status, 200);
  const Json json = single.json();
  ASSERT_EQ(json["images"].size(), 1u);
  EXPECT_EQ(decodePicture(json["images"][0]).size(), QSize(72, 40));
  const Json info = Json::parse(json["info"].get<std::string>());
  EXPECT_EQ(info["width"], 72);
  EXPECT_TRUE(info["seed"].is_number_integer());

  // Several pictures come after the grid of them.
  Json batch = img2img(32, 24);
  batch["batch_size"] = 2;
  batch["n_iter"] = 2;
  const Json several = postJson("/sdapi/v1/img2img", batch).json();
  ASSERT_EQ(several["images"].size(), 5u);
  EXPECT_EQ(decodePicture(several["images"][0]).size(), QSize(64, 48));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(decodePicture(several["images"][i]).size(), QSize(32, 24));
  EXPECT_TRUE(several["parameters"]["init_images"].is_null());

  Json silent = txt2img();
  silent["send_images"] = false;
  EXPECT_TRUE(postJson("/sdapi/v1/txt2img", silent).json()["images"].empty());
}

TEST_F(GenerationChecks, PicturesThatDoNotDecodeAre500) {
  const std::vector<std::pair<const char*, Json>> cases{
      {"init_images", Json::array({"%%%"})},
      {"init_images", Json::array({QByteArray("plain text, not a picture").toBase64().toStdString()})},
      {"mask", "not base64!"},
      {"init_images", Json::array()},
  };
  for (const auto& [field, value] : cases) {
    SCOPED_TRACE(std::string(field) + "=" + value.dump());
    Json body = img2img();
    body[field] = value;
    const Answer answer = postJson("/sdapi/v1/img2img", body);
    ASSERT_EQ(answer.status, 500);
    const Json error = answer.json();
    EXPECT_TRUE(error.contains("error") && error.contains("errors")) << error.dump();
  }
  Json body = img2img();
  body["init_images"] = {"data:image/png;base64," + pngText(8, 8)};
  EXPECT_EQ(postJson("/sdapi/v1/img2img", body).status, 200);
}

TEST_F(GenerationChecks, ExtrasScalesTheImageAndRejectsUnknownUpscalers) {
  Json body{{"resize_mode", 0},          {"show_extras_results", true}, {"upscaling_resize", 1.5},
            {"upscaler_1", "SwinIR_4x"}, {"upscaler_2", "None"},        {"image", pngText(20, 10)}};
  const Answer scaled = postJson("/sdapi/v1/extra-single-image", body);
  ASSERT_EQ(scaled.status, 200) << scaled.body.toStdString();
  EXPECT_EQ(decodePicture(scaled.json()["image"]).size(), QSize(30, 15));
  EXPECT_TRUE(scaled.json()["html_info"].is_string());

  body["upscaler_1"] = "NoSuchUpscaler";
  EXPECT_EQ(postJson("/sdapi/v1/extra-single-image", body).status, 500);
  body["upscaler_1"] = "SwinIR_4x";
  body["image"] = "";
  EXPECT_EQ(postJson("/sdapi/v1/extra-single-image", body).status, 500);
}

TEST_F(GenerationChecks, UnknownPathsAndMethodsAnswerLikeFastApi) {
  EXPECT_EQ(get("/sdapi/v1/nothing").status, 404);
  const Answer wrongMethod = get("/sdapi/v1/txt2img");
  EXPECT_EQ(wrongMethod.status, 405);
  EXPECT_EQ(wrongMethod.json()["detail"], "Method Not Allowed");
  Json body = txt2img();
  body["script_name"] = "no such script";
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", body).status, 422);
}

}  // namespace
}  // namespace sdfake_test
