/*
 * Checks how the fake web UI handles ControlNet units sent under alwayson_scripts in txt2img and
 * img2img bodies, and how it serves its controlnet routes. withUnits nests the units, and
 * cannyUnit supplies a valid enabled unit that each case changes. The cases pin down the status
 * codes: 422 for validation errors, 500 for failures at run time, and 404 for the routes when the
 * extension is absent. They also check how many pictures come back and at what size.
 */
#include <gtest/gtest.h>

#include "tests/app/fake_sd_webui/webui_client.h"

namespace sdfake_test {
namespace {

using ControlNet = WebUiFixture;

Json withUnits(Json body, Json units) {
  // Replaces any alwayson_scripts already in the body.
  body["alwayson_scripts"] = Json{{"controlnet", Json{{"args", std::move(units)}}}};
  return body;
}

// Every field is valid, and the modes are given as their text names.
Json cannyUnit() {
  return Json{{"enabled", true},
              {"image", pngText(16, 16)},
              {"module", "canny"},
              {"model", "control_v11p_sd15_canny [d14c016b]"},
              {"resize_mode", "Crop and Resize"},
              {"control_mode", "Balanced"}};
}

TEST_F(ControlNet, WithoutTheExtensionUnitsAre422AndItsRoutesAre404) {
  webUi_.setControlNetInstalled(false);
  const Answer answer = postJson("/sdapi/v1/txt2img", withUnits(txt2img(), Json::array({cannyUnit()})));
  ASSERT_EQ(answer.status, 422);
  // Units alone trigger the refusal; the same body without units still gets 200.
  EXPECT_EQ(answer.json()["detail"], "Script 'controlnet' not found");
  EXPECT_EQ(get("/controlnet/model_list?update=true").status, 404);
  // A body without units does not care.
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", txt2img()).status, 200);
}

TEST_F(ControlNet, ModelListIsTheInstalledModels) {
  webUi_.setControlNetModels({"control_v11p_sd15_Canny [aaaa]"});
  const Answer answer = get("/controlnet/model_list?update=true");
  ASSERT_EQ(answer.status, 200);
  // The list echoes the models that were set, letter case included.
  EXPECT_EQ(answer.json(), (Json{{"model_list", {"control_v11p_sd15_Canny [aaaa]"}}}));
  webUi_.setControlNetModels({});
  EXPECT_TRUE(get("/controlnet/model_list").json()["model_list"].empty());
}

// Each enabled unit with a module adds one detected map to the generated picture. For example,
// "two units" gives 1 + 1 + 1 = 3. A unit missing "enabled" counts as disabled, and module "none"
// adds nothing.
TEST_F(ControlNet, OnlyEnabledUnitsRunAndEachAppendsItsDetectedMap) {
  struct Case {
    const char* name;
    Json units;
    std::size_t pictures;
  };
  Json notEnabled = cannyUnit();
  notEnabled.erase("enabled");
  notEnabled["resize_mode"] = 1;  // never looked at: the unit is skipped
  Json disabled = cannyUnit();
  disabled["enabled"] = false;
  Json legacy = cannyUnit();
  legacy.erase("image");
  legacy["input_image"] = pngText(16, 16);
  Json noModule = cannyUnit();
  noModule["module"] = "none";
  // The reference unit uses the legacy input_image key and model "None" and still adds a map.
  Json reference{{"enabled", true}, {"input_image", pngText(8, 8)}, {"module", "reference_only"}, {"model", "None"}};
  const std::vector<Case> cases{
      {"unit without enabled", Json::array({notEnabled}), 1},
      {"disabled unit", Json::array({disabled}), 1},
      {"enabled unit", Json::array({cannyUnit()}), 2},
      {"legacy input_image", Json::array({legacy}), 2},
      {"module none", Json::array({noModule}), 1},
      {"two units", Json::array({cannyUnit(), reference}), 3},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const Answer answer = postJson("/sdapi/v1/txt2img", withUnits(txt2img(40, 24), testCase.units));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const Json images = answer.json()["images"];
    ASSERT_EQ(images.size(), testCase.pictures);
    // Every returned picture has the request's 40×24 size, even though the inputs are 16×16 and
    // 8×8.
    for (const auto& image : images) EXPECT_EQ(decodePicture(image).size(), QSize(40, 24));
  }

  // "None" names no model; an explicit null is refused like any value of the wrong type.
  Json nullModel = reference;
  nullModel["model"] = nullptr;
  const Answer refused = postJson("/sdapi/v1/txt2img", withUnits(txt2img(40, 24), Json::array({nullModel})));
  EXPECT_EQ(refused.status, 422) << refused.body.toStdString();
  // The error's location path ends at the offending field.
  EXPECT_EQ(refused.json()["detail"][0]["loc"].back(), "model");
}

TEST_F(ControlNet, ModesMustBeTheirTextNames) {
  struct Case {
    const char* field;
    Json value;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"resize_mode", "Just Resize", true},
      {"resize_mode", "Resize and Fill", true},
      {"resize_mode", 0, false},
      {"resize_mode", "just resize", false},
      {"control_mode", "ControlNet is more important", true},
      {"control_mode", "My prompt is more important", true},
      {"control_mode", 2, false},
      {"control_mode", "Balance", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.field) + "=" + testCase.value.dump());
    Json unit = cannyUnit();
    unit[testCase.field] = testCase.value;
    // Integers and wrongly cased or misspelt names are refused, each at a location that includes
    // the unit's index in args.
    const Answer answer = postJson("/sdapi/v1/img2img", withUnits(img2img(), Json::array({unit})));
    if (testCase.accepted) {
      EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
      continue;
    }
    ASSERT_EQ(answer.status, 422);
    const Json entry = answer.detail()[0];
    EXPECT_EQ(entry["loc"], Json::array({"body", "alwayson_scripts", "controlnet", "args", 0, testCase.field}));
    EXPECT_EQ(entry["type"], "type_error.enum");
  }
}

TEST_F(ControlNet, EnabledUnitsNeedAnInstalledModelAndADecodableImage) {
  struct Case {
    const char* name;
    Json patch;
    int status;
  };
  // Model names match without a hash or by part of a name. A model that is not installed, a wrong
  // hash, "None" or an undecodable image fails at run time with 500. Weight is checked before
  // running and is accepted only from 0 to 2 inclusive.
  const std::vector<Case> cases{
      {"name without hash", Json{{"model", "control_v11p_sd15_canny"}}, 200},
      {"part of a name", Json{{"model", "softedge"}}, 200},
      {"not installed", Json{{"model", "control_v11p_sd15_openpose [cab727d4]"}}, 500},
      {"wrong hash", Json{{"model", "control_v11p_sd15_canny [00000000]"}}, 500},
      {"no model", Json{{"model", "None"}}, 500},
      {"bad image", Json{{"image", "@@@"}}, 500},
      {"weight of wrong type", Json{{"weight", "heavy"}}, 422},
      {"weight at the top of its range", Json{{"weight", 2}}, 200},
      {"weight at the bottom of its range", Json{{"weight", 0.0}}, 200},
      {"weight above 2", Json{{"weight", 2.5}}, 422},
      {"weight below 0", Json{{"weight", -0.1}}, 422},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Json unit = cannyUnit();
    // update merges the patch over the baseline, so each case changes only the fields it names.
    unit.update(testCase.patch);
    EXPECT_EQ(postJson("/sdapi/v1/txt2img", withUnits(txt2img(), Json::array({unit}))).status, testCase.status);
  }
  // Text to image has no picture to fall back on; image to image uses its init image.
  Json imageless = cannyUnit();
  imageless.erase("image");
  EXPECT_EQ(postJson("/sdapi/v1/txt2img", withUnits(txt2img(), Json::array({imageless}))).status, 500);
  EXPECT_EQ(postJson("/sdapi/v1/img2img", withUnits(img2img(), Json::array({imageless}))).status, 200);
}

}  // namespace
}  // namespace sdfake_test
