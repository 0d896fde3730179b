#include "app/ai_engine/sd/sd_request_bodies.h"

#include <gtest/gtest.h>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "tests/app/sd_engine/sd_expected_fields.h"

namespace {

using ai_engine::SdRequestBodies;
using ai_engine::SdSampling;
using ai_engine::StableDiffusionAdvanceCfg;

const Json kSdBodyMap = Json::parse(
    R"({"prompt":"a cat","negative_prompt":"blur","w":512,"h":768.0,"resize_mode":0,"upscaling_resize":2,
        "upscaler_1":"SwinIR_4x"})");

TEST(SdRequestBodies, SamplingIsRaisedToWhatTheWebUiAccepts) {
  struct Case {
    QString sampling;
    std::int64_t steps;
    std::int64_t strength;
    QString sampler;
    std::int64_t sentSteps;
    std::int64_t sentScale;
  };
  const std::vector<Case> cases{
      {"", 5, 0, "Euler", 10, 1},
      {"DPM++ 2M", 10, 1, "DPM++ 2M", 10, 1},
      {"Euler a", 31, 12, "Euler a", 31, 12},
      {"LMS", -3, -7, "LMS", 10, 1},
  };
  for (const Case& c : cases) {
    StableDiffusionAdvanceCfg cfg;
    cfg.sampling = c.sampling;
    cfg.sampling_step = c.steps;
    cfg.text_strength = c.strength;
    const Json body = SdRequestBodies::txt2img(kSdBodyMap, SdSampling::from(cfg), Json::object());
    EXPECT_EQ(body["sampler_name"], c.sampler.toStdString());
    EXPECT_EQ(body["sampler_index"], c.sampler.toStdString());
    EXPECT_EQ(body["steps"], c.sentSteps);
    EXPECT_EQ(body["cfg_scale"], c.sentScale);
  }
}

TEST(SdRequestBodies, TextToImageSendsItsFieldsInOrderWithValuesAsGiven) {
  const Json body =
      SdRequestBodies::txt2img(kSdBodyMap, SdSampling::from(StableDiffusionAdvanceCfg::defCfg()), Json::object());
  EXPECT_EQ(sd_test::keysOf(body), sd_test::txt2imgFields());
  const std::string text = body.dump();
  // Integers stay integers and reals stay reals, exactly as the screens filled them in.
  EXPECT_NE(text.find(R"("width":512,"height":768.0)"), std::string::npos);
  EXPECT_NE(text.find(R"("eta":0,"denoising_strength":0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("tiling":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("hr_scale":2,)"), std::string::npos);
  EXPECT_EQ(body["prompt"], "a cat");
  EXPECT_EQ(body["alwayson_scripts"], Json::object());

  const Json bare = SdRequestBodies::txt2img(Json::object(), SdSampling::from(StableDiffusionAdvanceCfg()), {});
  EXPECT_TRUE(bare["width"].is_null());
  EXPECT_TRUE(bare["prompt"].is_null());
}

TEST(SdRequestBodies, ImageToImageChangesFiveSharedValuesAndAppendsItsOwn) {
  const Json body = SdRequestBodies::img2img(kSdBodyMap, SdSampling::from(StableDiffusionAdvanceCfg::defCfg()), 0.75,
                                             "SU1H", std::nullopt);
  EXPECT_EQ(sd_test::keysOf(body), sd_test::img2imgFields());
  for (const char* key : {"eta", "s_noise", "refiner_checkpoint", "refiner_switch_at", "mask", "latent_mask"}) {
    EXPECT_TRUE(body[key].is_null()) << key;
  }
  EXPECT_EQ(body["denoising_strength"], 0.75);
  EXPECT_EQ(body["init_images"], Json::array({"SU1H"}));
  EXPECT_EQ(body["alwayson_scripts"], Json::object());
  EXPECT_NE(body.dump().find(R"("initial_noise_multiplier":1.0,)"), std::string::npos);

  const Json masked = SdRequestBodies::img2img(kSdBodyMap, SdSampling::from(StableDiffusionAdvanceCfg()), 0.4, "SU1H",
                                               std::string("TUFTSw=="));
  EXPECT_EQ(masked["mask"], "TUFTSw==");
  EXPECT_EQ(sd_test::keysOf(masked), sd_test::img2imgFields());
}

TEST(SdRequestBodies, UpscaleAlwaysAsksForResizeModeZero) {
  Json map = kSdBodyMap;
  map["resize_mode"] = 2;
  const Json body = SdRequestBodies::upscale(map, "SU1H");
  EXPECT_EQ(sd_test::keysOf(body), sd_test::upscaleFields());
  EXPECT_EQ(body["resize_mode"], 0);
  EXPECT_EQ(body["upscaling_resize"], 2);
  EXPECT_EQ(body["upscaler_1"], "SwinIR_4x");
  EXPECT_EQ(body["image"], "SU1H");
}

TEST(SdRequestBodies, StyleWeightIsKeptWithinControlNetsRange) {
  struct Case {
    Json weight;
    Json sent;
  };
  const Case cases[] = {
      {0.8, 0.8}, {1, 1},         {2, 2},      {2.0001, 2.0},      {9, 2.0},           {-0.1, 0.0},
      {"3", 2.0}, {"0.5", "0.5"}, {"-2", 0.0}, {"heavy", "heavy"}, {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const Json unit = SdRequestBodies::styleUnit("A", c.weight);
    EXPECT_EQ(unit["weight"].dump(), c.sent.dump()) << c.weight.dump();
  }
}

TEST(SdRequestBodies, EveryControlNetUnitSaysItIsEnabled) {
  const std::vector<Json> units{SdRequestBodies::cannyUnit("A", "canny_model"),
                                SdRequestBodies::expandInpaintUnit("A", "M"), SdRequestBodies::expandReferenceUnit("A"),
                                SdRequestBodies::styleUnit("A", 0.8),
                                SdRequestBodies::contentUnit("A", "depth_midas", "depth_model", 55)};
  for (const Json& unit : units) {
    ASSERT_FALSE(unit.empty());
    EXPECT_EQ(unit.begin().key(), "enabled") << unit.dump();
    EXPECT_EQ(unit["enabled"], true);
    EXPECT_EQ(unit["input_image"], "A");
  }
  EXPECT_EQ(sd_test::keysOf(units[4]), (QStringList{"enabled", "input_image", "module", "model", "pixel_perfect",
                                                    "threshold_a", "threshold_b", "control_mode"}));
  EXPECT_EQ(units[4]["threshold_b"], 55);
  EXPECT_EQ(units[2]["model"], "None");  // a model-free unit; ControlNet refuses a null model
  EXPECT_EQ(SdRequestBodies::controlNetScripts(Json::array({units[0]})).dump(),
            R"({"controlnet":{"args":[{"enabled":true,"input_image":"A","module":"canny","model":"canny_model"}]}})");
}

}  // namespace
