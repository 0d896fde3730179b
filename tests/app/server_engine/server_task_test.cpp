// What the service is handed for each kind of generation: the task data exactly as decoded from the
// submit, and the files in storage, in order, under their keys.
#include <functional>

#include <QRegularExpression>

#include "app/ai_engine/server/ai_task_info.h"
#include "tests/app/server_engine/server_engine_fixture.h"

namespace server_engine_test {
namespace {

using ai_engine::AIResultCode;

constexpr const char* kSampler = "DPM++ 2M Karras";

class ServerTaskTest : public ServerEngineFixture {
 protected:
  void SetUp() override {
    ServerEngineFixture::SetUp();
    img_ = writeFile("source.png", "source-bytes");
    mask_ = writeFile("mask-in.jpg", "mask-bytes");
    img1_ = writeFile("extend.jpg", "extend-bytes");
    img1Mask_ = writeFile("extend-mask.jpg", "extend-mask-bytes");
    service_.setData(QString::fromLatin1(ApiPath::aiTaskSubmit), Json{{"task_id", "t-9"}, {"output_name", "out-9"}});
  }

  // Everything any screen ever puts into a request, plus a key no task reads.
  Json fullMap() const {
    return Json{{"img", img_.toStdString()},
                {"ai", dir_.filePath("ai.png").toStdString()},
                {"mask", mask_.toStdString()},
                {"w", 512},
                {"h", 768},
                {"prompt", "a cat"},
                {"negative_prompt", "blurry, lowres"},
                {"upscaling_resize", 2},
                {"upscaler_1", "SwinIR_4x"},
                {"resize_mode", 0},
                {"folder_id", "gen-42"},
                {"img1", img1_.toStdString()},
                {"img1_mask", img1Mask_.toStdString()},
                {"threshold_a", 5},
                {"threshold_b", 55},
                {"module", "depth"},
                {"model", "m"},
                {"weight", 0.8},
                {"unrelated", "dropped"}};
  }

  QString img_, mask_, img1_, img1Mask_;
};

Json commonFields() {
  return Json{{"prompt", "a cat"},
              {"negative_prompt", "blurry, lowres"},
              {"width", 512},
              {"height", 768},
              {"sampler_name", kSampler},
              {"steps", 30},
              {"cfg_scale", 7},
              {"sampler_index", kSampler}};
}

Json withControlNet(Json data, Json units) {
  data["alwayson_scripts"] = Json{{"controlnet", Json{{"args", std::move(units)}}}};
  return data;
}

Json inpaint(const Json& mask, const std::string& image, double denoising) {
  return Json{{"prompt", "a cat"},
              {"negative_prompt", "blurry, lowres"},
              {"resize_mode", nullptr},
              {"width", 512},
              {"height", 768},
              {"init_images", Json::array({image})},
              {"mask", mask},
              {"sampler_name", kSampler},
              {"steps", 30},
              {"cfg_scale", 7},
              {"denoising_strength", denoising},
              {"sampler_index", kSampler}};
}

std::string url(const QString& name, const QString& folder, bool sub = false) {
  return ServerEngineFixture::urlFor(name, folder, sub).toStdString();
}

struct TaskCase {
  const char* name;
  AIOperateKey operation;
  std::function<void(Json&)> adjustMap;
  const char* kind;
  bool toolWindow;
  QStringList uploads;  // file names, in upload order
  std::function<Json(const QString& folder)> expected;
};

TEST_F(ServerTaskTest, EachKindSubmitsItsExactDataAfterUploadingItsInputsInOrder) {
  const auto keep = [](Json&) {};
  const auto styleData = [](const std::string& styleImage, const QString& f) {
    return withControlNet(commonFields(), Json::array({Json{{"input_image", styleImage},
                                                            {"module", "ip-adapter_clip_sd15"},
                                                            {"model", "ip-adapter-plus_sd15 [c817b455]"},
                                                            {"pixel_perfect", true},
                                                            {"control_mode", "Balanced"},
                                                            {"weight", 0.8}},
                                                       Json{{"input_image", url("img.png", f, true)},
                                                            {"module", "depth"},
                                                            {"model", "diff_control_sd15_depth_fp16 [978ef0a1]"},
                                                            {"pixel_perfect", true},
                                                            {"threshold_a", 100},
                                                            {"threshold_b", 55},
                                                            {"control_mode", "Balanced"}}}));
  };
  const auto extensionData = [](const Json& picture, const QString& f) {
    Json data = withControlNet(commonFields(), Json::array({Json{{"input_image", picture},
                                                                 {"mask", url("mask.jpg", f, true)},
                                                                 {"module", "inpaint_only"},
                                                                 {"model", "control_v11p_sd15_inpaint [ebff9138]"},
                                                                 {"pixel_perfect", true},
                                                                 {"control_mode", "ControlNet is more important"}},
                                                            Json{{"input_image", url("img.png", f, true)},
                                                                 {"module", "reference_only"},
                                                                 {"model", nullptr},
                                                                 {"pixel_perfect", true},
                                                                 {"control_mode", "Balanced"}}}));
    data["init_images"] = url("init_images.jpg", f, true);
    return data;
  };
  const std::vector<TaskCase> cases = {
      {"text to picture",
       AIOperateKey::text_to_pic,
       keep,
       "lumetra_txt2img",
       false,
       {},
       [](const QString&) { return commonFields(); }},
      {"repaint",
       AIOperateKey::repaint,
       keep,
       "lumetra_inpaint",
       false,
       {"mask.jpg", "img.png"},
       [](const QString& f) { return inpaint(url("mask.jpg", f), url("img.png", f), 0.75); }},
      {"repaint without a mask",
       AIOperateKey::repaint,
       [](Json& m) { m.erase("mask"); },
       "lumetra_inpaint",
       false,
       {"img.png"},
       [](const QString& f) { return inpaint(nullptr, url("img.png", f), 0.75); }},
      {"similar picture ignores a mask",
       AIOperateKey::similarity_graph,
       keep,
       "lumetra_inpaint",
       false,
       {"img.png"},
       [](const QString& f) { return inpaint(nullptr, url("img.png", f), 0.4); }},
      {"line draft",
       AIOperateKey::line_draft_coloring,
       keep,
       "lumetra_sketch",
       false,
       {"img.png"},
       [](const QString& f) {
         return withControlNet(commonFields(),
                               Json::array({Json{{"input_image", url("img.png", f)},
                                                 {"module", "canny"},
                                                 {"model", "diff_control_sd15_canny_fp16 [ea6e3b9c]"}}}));
       }},
      {"upscale",
       AIOperateKey::non_destructive,
       keep,
       "lumetra_upscale",
       false,
       {"img.png"},
       [](const QString& f) {
         return Json{{"upscaling_resize", 2}, {"upscaler_1", "SwinIR_4x"}, {"image", url("img.png", f)}};
       }},
      {"extension",
       AIOperateKey::expand_pic,
       keep,
       "lumetra_outpainting",
       true,
       {"img.png", "img1.jpg", "mask.jpg", "init_images.jpg"},
       [&](const QString& f) { return extensionData(url("img1.jpg", f, true), f); }},
      {"extension of an online picture",
       AIOperateKey::expand_pic,
       [](Json& m) { m["img1"] = "http://styles.example/ext.jpg"; },
       "lumetra_outpainting",
       true,
       {"img.png", "mask.jpg", "init_images.jpg"},
       [&](const QString& f) { return extensionData("http://styles.example/ext.jpg", f); }},
      {"style of the user's picture",
       AIOperateKey::art_fusion,
       keep,
       "lumetra_style",
       true,
       {"img.png", "img1.png"},
       [&](const QString& f) { return styleData(url("img1.png", f, true), f); }},
      {"style of the library",
       AIOperateKey::art_fusion,
       [](Json& m) { m["img1"] = "https://styles.example/s1.png"; },
       "lumetra_style",
       true,
       {"img.png"},
       [&](const QString& f) { return styleData("https://styles.example/s1.png", f); }},
  };
  for (const TaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    upload_->clearRequests();
    Json map = fullMap();
    c.adjustMap(map);
    auto engine = makeEngine();

    const auto result = run(engine->aiFunc(c.operation, map, nullptr));

    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    EXPECT_EQ(result.msg, "ok");
    ASSERT_TRUE(result.data);
    const auto info = ai_engine::AiTaskInfo::fromJson(*result.data);
    EXPECT_EQ(info.task_id, "t-9");
    EXPECT_EQ(info.output_name, "out-9");

    const QStringList keys = uploadedKeys();
    QString folder = QStringLiteral("gen-42");
    if (!c.toolWindow && !keys.isEmpty()) {
      folder = keys.first().section('/', 6, 6);
      EXPECT_TRUE(QRegularExpression("^\\d+$").match(folder).hasMatch()) << folder.toStdString();
    }
    QStringList expectedKeys;
    for (const QString& name : c.uploads) expectedKeys << keyFor(name, folder, c.toolWindow);
    EXPECT_EQ(keys, expectedKeys);

    const auto submitted = lastSubmit();
    ASSERT_TRUE(submitted);
    EXPECT_EQ(submitted->type, c.kind);
    EXPECT_EQ(submitted->dataText.toStdString(), c.expected(folder).dump());
  }
}

TEST_F(ServerTaskTest, UploadedFilesAreTheInputFilesThemselves) {
  auto engine = makeEngine();
  ASSERT_EQ(run(engine->aiFunc(AIOperateKey::expand_pic, fullMap(), nullptr)).code, AIResultCode::suc);
  EXPECT_EQ(upload_->storedObject(keyFor("img.png", "gen-42", true)), "source-bytes");
  EXPECT_EQ(upload_->storedObject(keyFor("img1.jpg", "gen-42", true)), "extend-bytes");
  EXPECT_EQ(upload_->storedObject(keyFor("mask.jpg", "gen-42", true)), "extend-mask-bytes");
  EXPECT_EQ(upload_->storedObject(keyFor("init_images.jpg", "gen-42", true)), "source-bytes");
}

TEST_F(ServerTaskTest, MainWindowGenerationsGetFreshFoldersWhileAToolWindowsIdKeepsItsFolder) {
  auto engine = makeEngine();
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(run(engine->aiFunc(AIOperateKey::repaint, fullMap(), nullptr)).code, AIResultCode::suc);
  QStringList keys = uploadedKeys();
  ASSERT_EQ(keys.size(), 4);
  EXPECT_NE(keys[0].section('/', 6, 6), keys[2].section('/', 6, 6));

  upload_->clearRequests();
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(run(engine->aiFunc(AIOperateKey::expand_pic, fullMap(), nullptr)).code, AIResultCode::suc);
  keys = uploadedKeys();
  ASSERT_EQ(keys.size(), 8);
  EXPECT_EQ(keys.mid(0, 4), keys.mid(4, 4));
}

TEST_F(ServerTaskTest, SettingsOfTheOperationShapeTheTaskAndEditsApplyToTheNextOne) {
  struct Case {
    const char* sampling;
    int steps;
    int strength;
    const char* sentSampler;
    int sentSteps;
    int sentCfg;
  };
  const Case cases[] = {{"", 5, 0, "Euler", 10, 1}, {"Heun", 9, 1, "Heun", 10, 1}, {"LMS", 30, 12, "LMS", 30, 12}};
  auto engine = makeEngine();  // one engine: every submission reads the file again
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampling);
    Json entry = ai_engine::StableDiffusionAdvanceCfg::defCfg().toJson();
    entry["sampling"] = c.sampling;
    entry["sampling_step"] = c.steps;
    entry["text_strength"] = c.strength;
    const Json settings{{"stable_diffusion", {{"host", ""}, {"modelList", Json::array()}}},
                        {"advanceds", {{"text_to_pic", entry}}}};
    writeSettings(QByteArray::fromStdString(settings.dump()));

    ASSERT_EQ(run(engine->aiFunc(AIOperateKey::text_to_pic, fullMap(), nullptr)).code, AIResultCode::suc);
    const Json data = lastSubmit()->data;
    EXPECT_EQ(data["sampler_name"], c.sentSampler);
    EXPECT_EQ(data["sampler_index"], c.sentSampler);
    EXPECT_EQ(data["steps"], c.sentSteps);
    EXPECT_EQ(data["cfg_scale"], c.sentCfg);
  }
}

TEST_F(ServerTaskTest, DataTravelsAsBase64OfUtf8Json) {
  Json map = fullMap();
  map["prompt"] = "雪山 & lake=blue+green";
  auto engine = makeEngine();
  ASSERT_EQ(run(engine->aiFunc(AIOperateKey::text_to_pic, map, nullptr)).code, AIResultCode::suc);
  const auto request = service_.requestsTo(QString::fromLatin1(ApiPath::aiTaskSubmit)).last();
  const QStringList fields = [&] {
    QStringList names;
    for (const auto& field : request.formFields()) names << field.first;
    return names;
  }();
  EXPECT_EQ(fields.mid(0, 2), (QStringList{"type", "data"}));
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(lastSubmit()->data["prompt"], "雪山 & lake=blue+green");
}

}  // namespace
}  // namespace server_engine_test
