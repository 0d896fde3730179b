// What one generation hands to Photoshop, to the engines and to the tool windows, and how the
// screen tells a server queue's wait.
#include "app/ui/index/generation_request.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QStandardPaths>

#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace {
using namespace generation_request;

// A window with its language tables loaded (Simplified Chinese, nothing stored).
class GenerationRequestTest : public ::testing::Test {
 protected:
  // The application folder is removed before SP::init, so no stored setting, language choice
  // included, survives from an earlier test.
  void SetUp() override {
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("request")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
    base::runToCompletion(I18N::initCurrentLang());
    base::runToCompletion(I18N::LoadLangCfg());
  }

  // Bounds hold left, top, right and bottom. For example, selection(30, 40, 9, 500) gives bounds
  // {30, 40, 39, 540} and size_ai {9, 500}.
  static PSConfig selection(double left, double top, double width, double height) {
    PSConfig config;
    config.bounds = {left, top, left + width, top + height};
    config.size_ai = {width, height};
    return config;
  }

  // Main window scope, id 0. It lives from fixture construction, before SetUp, until after
  // TearDown.
  base::WindowScope scope_{0};
};

TEST_F(GenerationRequestTest, SelectionLimitsIncludeBothEnds) {
  struct Case {
    double width;
    double height;
    std::optional<QString> message;
  };
  const QString small = QStringLiteral("选区尺寸过小，最小为 10.0*10.0");
  const QString big = QStringLiteral("选区尺寸过大，最大为 2048.0*2048.0");
  // Both limits are inclusive: 10 and 2048 pass, while 9 and 2049 fail on either side. In {9,
  // 3000} both sides are out of range and the too-small message wins, so the lower limit is
  // checked first.
  const Case cases[] = {
      {9, 500, small},  {500, 9, small},        {2049, 100, big},
      {100, 2049, big}, {10, 10, std::nullopt}, {2048, 2048, std::nullopt},
      {9, 3000, small},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectionLimitMessage(selection(30, 40, c.width, c.height)), c.message) << c.width << "x" << c.height;
  }
  // A configuration without bounds is no selection at all, never an out-of-range read.
  EXPECT_EQ(selectionLimitMessage(PSConfig()), small);
}

TEST_F(GenerationRequestTest, ParamsFollowTheSelectionExceptForAFixedTextToPicture) {
  AIParamsEntity params;
  params.width = 640;
  params.height = 480;
  params.selectionSize = {300, 200};
  params.amplify = 4;

  // For text_to_pic without followSelection, input_size takes width and height (640 by 480) rather
  // than the selection, and is_follow_size is 0.
  params.operation = AIOperateKey::text_to_pic;
  Params fixed = makeParams(params, QStringLiteral("17"), QStringLiteral("/x/export/17/"));
  EXPECT_EQ(fixed.is_follow_size, 0);
  EXPECT_EQ(fixed.input_size, Json::array({640.0, 480.0}));
  // The integers 640 and 480 are stored as floating-point numbers, so the JSON carries 640.0.
  EXPECT_TRUE(fixed.input_size[0].is_number_float());

  params.followSelection = true;
  // With followSelection set, text_to_pic also takes the 300 by 200 selection size.
  EXPECT_EQ(makeParams(params, "17", "/x/").input_size, Json::array({300.0, 200.0}));

  params.followSelection = false;
  params.operation = AIOperateKey::repaint;
  // repaint follows the selection even with followSelection false; padding, amplify, the folders
  // and the fixed file names are checked on this result.
  const Params p = makeParams(params, QStringLiteral("17"), QStringLiteral("/x/export/17/"));
  EXPECT_EQ(p.is_follow_size, 1);
  EXPECT_EQ(p.input_size, Json::array({300.0, 200.0}));
  EXPECT_EQ(p.type, AIOperateKey::repaint);
  EXPECT_EQ(p.pid, "17");
  EXPECT_EQ(p.padding, 20.0);
  EXPECT_EQ(p.amplify, 4);
  EXPECT_EQ(p.output_folder, "/x/export/17/");
  EXPECT_EQ(p.include_folder, "");
  EXPECT_EQ(p.callback_tag, "");
  EXPECT_EQ(p.callback_file_name, "");
  EXPECT_EQ(p.config_file_name, "config.json");
  EXPECT_EQ(p.origin_file_name, "ori.png");
  EXPECT_EQ(p.mask_file_name, "mask.jpg");
  EXPECT_EQ(p.extend_file_name, "extend.jpg");
  EXPECT_EQ(p.extend_ori_file_name, "extend_ori.png");
  EXPECT_EQ(p.ai_file_name, "ai.png");
}

TEST_F(GenerationRequestTest, RequestMapKeysInOrderWithTheDefaultNegativePromptAlwaysAppended) {
  // The keys are read by iterating the map, so their insertion order is part of what is checked,
  // not just their presence.
  const Json map = requestMap(QStringLiteral("/f/"), selection(0, 0, 512, 384), QStringLiteral("a,b,c"), QString(), 2);
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"img", "ai", "mask", "w", "h", "prompt", "negative_prompt",
                                            "upscaling_resize", "upscaler_1", "resize_mode"}));
  EXPECT_EQ(map["img"], "/f/ori.png");
  EXPECT_EQ(map["ai"], "/f/ai.png");
  EXPECT_EQ(map["mask"], "/f/mask.jpg");
  EXPECT_TRUE(map["w"].is_number_float());
  EXPECT_EQ(map["w"], 512.0);
  EXPECT_EQ(map["h"], 384.0);
  EXPECT_EQ(map["prompt"], "a,b,c");
  EXPECT_EQ(map["negative_prompt"], std::string(", ") + GenDefaults::kDefaultNegativePrompt);
  EXPECT_EQ(map["negative_prompt"].get<std::string>().rfind(", easynegative", 0), 0u);
  // The last argument becomes upscaling_resize as an integer: 2 here, and 4 in the second map.
  EXPECT_TRUE(map["upscaling_resize"].is_number_integer());
  EXPECT_EQ(map["upscaler_1"], "SwinIR_4x");
  EXPECT_EQ(map["resize_mode"], 0);

  const Json own = requestMap("/f/", selection(0, 0, 64, 64), "x", QStringLiteral("blurry"), 4);
  EXPECT_EQ(own["negative_prompt"], std::string("blurry, ") + GenDefaults::kDefaultNegativePrompt);
  EXPECT_EQ(own["upscaling_resize"], 4);
}

TEST_F(GenerationRequestTest, ToolWindowArgumentsCarryThePictureAndBothRecords) {
  AIParamsEntity params;
  params.operation = AIOperateKey::expand_pic;
  const Params p = makeParams(params, "9", "/f/");
  const PSConfig config = selection(1, 2, 30, 40);
  // toolWindowArgs takes img from the request map and embeds both records. Reading them back with
  // fromJson must give values equal to the originals.
  const Json args = toolWindowArgs(requestMap("/f/", config, "", "", 2), p, config);
  EXPECT_EQ(args["img"], "/f/ori.png");
  EXPECT_EQ(Params::fromJson(args["params"]), p);
  EXPECT_EQ(PSConfig::fromJson(args["psConfig"]), config);
}

TEST_F(GenerationRequestTest, QueueWaitDecidesOnTheWholeWait) {
  struct Case {
    std::int64_t seconds;
    bool isShort;
    QString text;
  };
  // Below 120 seconds the wait is short and reads as one minute, even at 0. Above that, minutes
  // are rounded down: 150 gives 2 and 3599 gives 59. 7380 is exactly 2 hours and 3 minutes.
  const Case cases[] = {
      {0, true, QStringLiteral("1分钟")},
      {100, true, QStringLiteral("1分钟")},
      {119, true, QStringLiteral("1分钟")},
      {150, false, QStringLiteral("2分钟")},
      {3599, false, QStringLiteral("59分钟")},
      // An hour and a minute is a long queue, not "generating".
      {3700, false, QStringLiteral("1小时1分钟")},
      {3600, false, QStringLiteral("1小时1分钟")},
      {7380, false, QStringLiteral("2小时3分钟")},
  };
  for (const Case& c : cases) {
    const QueueWait wait = queueWaitOf(c.seconds);
    EXPECT_EQ(wait.isShort, c.isShort) << c.seconds;
    EXPECT_EQ(queueText(wait), c.text) << c.seconds;
  }
}

}  // namespace
