#include "app/ai_engine/sd/stable_diffusion_engine.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "foundation/base/async.h"
#include "foundation/netx_wrapper/network_access.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"
#include "foundation/netx_wrapper/reply_watch.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_sd_webui/picture_codec.h"
#include "tests/app/sd_engine/sd_engine_fixture.h"
#include "tests/app/sd_engine/sd_expected_fields.h"
#include "tests/foundation/netx_wrapper/netx_test_support.h"

namespace {

using ai_engine::AIResultCode;
using fake_sd_webui::Fault;

const QString kTxt2Img = QStringLiteral("/sdapi/v1/txt2img");
const QString kImg2Img = QStringLiteral("/sdapi/v1/img2img");
const QString kExtras = QStringLiteral("/sdapi/v1/extra-single-image");
const QString kControlNetList = QStringLiteral("/controlnet/model_list");
const QString kOptions = QStringLiteral("/sdapi/v1/options");

QString base64Of(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
}

class SdEngineTest : public sd_test::SdEngineFixture {};

TEST_F(SdEngineTest, EveryOfferedOperationWritesItsPictureFromABodyTheWebUiAccepts) {
  struct Case {
    AIOperateKey key;
    QString path;
    QStringList fields;              // the body's keys, in order
    std::vector<size_t> unitFields;  // fields of each ControlNet unit
  };
  const QStringList txt = sd_test::txt2imgFields();
  const std::vector<Case> cases{
      {AIOperateKey::text_to_pic, kTxt2Img, txt + QStringList{"init_images"}, {}},
      {AIOperateKey::similarity_graph, kImg2Img, sd_test::img2imgFields(), {}},
      {AIOperateKey::repaint, kImg2Img, sd_test::img2imgFields(), {}},
      {AIOperateKey::line_draft_coloring, kTxt2Img, txt + QStringList{"init_images"}, {4}},
      {AIOperateKey::non_destructive, kExtras, sd_test::upscaleFields(), {}},
      {AIOperateKey::expand_pic, kTxt2Img, txt, {7, 6}},
      {AIOperateKey::art_fusion, kTxt2Img, txt, {7, 8}},
  };
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  for (const Case& c : cases) {
    SCOPED_TRACE(aiOperateKeyName(c.key).toStdString());
    QFile::remove(resultPath);
    const ai_engine::AIJsonResult result = run(c.key, map);
    EXPECT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    EXPECT_EQ(result.msg, "ok");
    EXPECT_FALSE(QImage(resultPath).isNull());

    const Json body = lastBody(c.path);
    EXPECT_EQ(sd_test::keysOf(body), c.fields);
    const auto posts = received(c.path, "POST");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().status, 200);
    if (c.unitFields.empty()) {
      if (body.contains("alwayson_scripts")) {
        EXPECT_EQ(body["alwayson_scripts"], Json::object());
      }
    } else {
      const Json& units = body["alwayson_scripts"]["controlnet"]["args"];
      ASSERT_EQ(units.size(), c.unitFields.size());
      for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].size(), c.unitFields[i]) << units[i].dump().substr(0, 200);
        EXPECT_EQ(units[i].begin().key(), "enabled");
        EXPECT_EQ(units[i]["enabled"], true);
      }
    }
  }
}

TEST_F(SdEngineTest, PicturesGoOutAsTheFilesBytes) {
  const Json map = requestMap();
  const QString img = QString::fromStdString(map["img"].get<std::string>());
  const QString mask = QString::fromStdString(map["mask"].get<std::string>());
  const QString img1 = QString::fromStdString(map["img1"].get<std::string>());
  const QString img1Mask = QString::fromStdString(map["img1_mask"].get<std::string>());

  ASSERT_EQ(run(AIOperateKey::repaint, map).code, AIResultCode::suc);
  Json body = lastBody(kImg2Img);
  EXPECT_EQ(base::toQString(body["init_images"][0]), base64Of(img));
  EXPECT_EQ(base::toQString(body["mask"]), base64Of(mask));
  EXPECT_DOUBLE_EQ(body["denoising_strength"].get<double>(), 0.75);

  ASSERT_EQ(run(AIOperateKey::similarity_graph, map).code, AIResultCode::suc);
  body = lastBody(kImg2Img);
  EXPECT_TRUE(body["mask"].is_null());
  EXPECT_DOUBLE_EQ(body["denoising_strength"].get<double>(), 0.4);

  ASSERT_EQ(run(AIOperateKey::line_draft_coloring, map).code, AIResultCode::suc);
  body = lastBody(kTxt2Img);
  EXPECT_EQ(body["init_images"], Json::array({base64Of(img).toStdString()}));
  EXPECT_FALSE(body.contains("mask"));  // the screens' mask never reaches line-art colouring

  ASSERT_EQ(run(AIOperateKey::expand_pic, map).code, AIResultCode::suc);
  const Json expansion = lastBody(kTxt2Img);
  const Json& units = expansion["alwayson_scripts"]["controlnet"]["args"];
  EXPECT_EQ(base::toQString(units[0]["input_image"]), base64Of(img1));
  EXPECT_EQ(base::toQString(units[0]["mask"]), base64Of(img1Mask));
  EXPECT_EQ(base::toQString(units[1]["input_image"]), base64Of(img));

  Json upscale = map;
  upscale["resize_mode"] = 2;
  ASSERT_EQ(run(AIOperateKey::non_destructive, upscale).code, AIResultCode::suc);
  body = lastBody(kExtras);
  EXPECT_EQ(body["resize_mode"], 0);
  EXPECT_EQ(base::toQString(body["image"]), base64Of(img));
}

TEST_F(SdEngineTest, AnUpscaleAnswerFarBeyondTheUsualAnswerCapStillArrives) {
  // A 4x upscale answers one PNG as base64; noise does not compress, so this one is larger than the
  // cap of ordinary answers, as the upscale of a big selection is.
  QImage noise(1600, 1600, QImage::Format_RGB888);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y) {
    uchar* line = noise.scanLine(y);
    for (int x = 0; x < noise.width() * 3; ++x) line[x] = uchar(random.generate());
  }
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
  const QByteArray base64 = png.toBase64();
  ASSERT_GT(base64.size(), netx_wrapper::NetXAbsRequest::kMaxJsonAnswerBytes);

  fake_http::FakeHttpServer peer;
  peer.start();
  peer.route("POST", kExtras, fake_http::FakeReply::json(Json{{"html_info", ""}, {"image", base64.toStdString()}}));
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = peer.url();
  writeSettings(cfg);
  Json map = requestMap();
  map["img"] = picture("selection.png", Qt::red, 400).toStdString();
  map["upscaling_resize"] = 4;

  ASSERT_EQ(run(AIOperateKey::non_destructive, map).code, AIResultCode::suc);

  QFile result(base::toQString(map["ai"]));
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_TRUE(result.readAll() == png);
}

TEST_F(SdEngineTest, SettingsOfTheOperationFeedTheBodyRaisedToTheWebUiMinimum) {
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.advance("text_to_pic")->sampling = "";
  cfg.advance("text_to_pic")->sampling_step = 5;
  cfg.advance("text_to_pic")->text_strength = 0;
  writeSettings(cfg);
  Json map = requestMap();
  map["h"] = 64.0;

  ASSERT_EQ(run(AIOperateKey::text_to_pic, map).code, AIResultCode::suc);
  const auto requests = received(kTxt2Img, "POST");
  ASSERT_EQ(requests.size(), 1u);
  const std::string text = requests.back().body.toStdString();
  EXPECT_NE(text.find(R"("width":64,"height":64.0,)"), std::string::npos);
  const Json body = Json::parse(text);
  EXPECT_EQ(body["sampler_name"], "Euler");
  EXPECT_EQ(body["sampler_index"], "Euler");
  EXPECT_EQ(body["steps"], 10);
  EXPECT_EQ(body["cfg_scale"], 1);
  EXPECT_EQ(body["init_images"], Json::array());
}

TEST_F(SdEngineTest, ControlNetModelIsLookedUpByModule) {
  struct Case {
    const char* name;
    AIOperateKey key;
    const char* module;
    bool installed;
    QStringList models;
    AIResultCode code;
    QString model;  // the content unit's model when the call went through
  };
  const std::vector<Case> cases{
      {"capital Canny",
       AIOperateKey::line_draft_coloring,
       "canny",
       true,
       {"control_v11f1p_sd15_depth [cfd03158]", "control_sd15_Canny [fef5e48e]"},
       AIResultCode::suc,
       "control_sd15_Canny [fef5e48e]"},
      {"module prefix",
       AIOperateKey::art_fusion,
       "softedge_pidinet",
       true,
       {"ip-adapter-plus_sd15 [c817b455]", "control_v11p_sd15_canny [d14c016b]",
        "control_v11p_sd15_softedge [a8575a2a]"},
       AIResultCode::suc,
       "control_v11p_sd15_softedge [a8575a2a]"},
      {"no model for the module",
       AIOperateKey::art_fusion,
       "depth",
       true,
       {"control_v11p_sd15_canny [d14c016b]"},
       AIResultCode::no_controlnet_model,
       ""},
      {"no canny model",
       AIOperateKey::line_draft_coloring,
       "canny",
       true,
       {"control_v11f1p_sd15_depth [cfd03158]"},
       AIResultCode::no_controlnet_model,
       ""},
      {"empty list", AIOperateKey::line_draft_coloring, "canny", true, {}, AIResultCode::no_controlnet_model, ""},
      {"no extension, colouring",
       AIOperateKey::line_draft_coloring,
       "canny",
       false,
       {},
       AIResultCode::no_controlnet,
       ""},
      {"no extension, fusion", AIOperateKey::art_fusion, "canny", false, {}, AIResultCode::no_controlnet, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    webui_.setControlNetInstalled(c.installed);
    webui_.setControlNetModels(c.models);
    const size_t sentBefore = received(kTxt2Img).size();
    Json map = requestMap();
    map["module"] = c.module;
    const ai_engine::AIJsonResult result = run(c.key, map);
    EXPECT_EQ(result.code, c.code) << result.msg.toStdString();
    const auto generations = received(kTxt2Img);
    if (c.code != AIResultCode::suc) {
      EXPECT_EQ(generations.size(), sentBefore);
      continue;
    }
    ASSERT_EQ(generations.size(), sentBefore + 1);
    const Json units = Json::parse(generations.back().body.toStdString())["alwayson_scripts"]["controlnet"]["args"];
    EXPECT_EQ(base::toQString(units.back()["model"]), c.model);
  }
  const auto lists = received(kControlNetList, "GET");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.front().query, "update=true");
}

TEST_F(SdEngineTest, ControlNetListAnswersDecideBetweenMissingExtensionAndMissingModel) {
  // Shapes the stand-in WebUI never produces, from a plain scripted peer.
  fake_http::FakeHttpServer peer;
  peer.start();
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = peer.url();
  writeSettings(cfg);
  struct Case {
    const char* name;
    fake_http::FakeReply reply;
    AIResultCode code;
  };
  const std::vector<Case> cases{
      // A JSON-typed null is no answer at all; the text "null" is an answer that lists nothing.
      {"JSON null", fake_http::FakeReply::json(Json()), AIResultCode::no_controlnet},
      {"text null", fake_http::FakeReply::text("null"), AIResultCode::no_controlnet_model},
      {"empty object", fake_http::FakeReply::json(Json::object()), AIResultCode::no_controlnet_model},
      {"null list", fake_http::FakeReply::json(Json{{"model_list", nullptr}}), AIResultCode::no_controlnet_model},
      {"not found", fake_http::FakeReply::json(Json{{"detail", "Not Found"}}, 404), AIResultCode::no_controlnet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.route("GET", kControlNetList, c.reply);
    for (AIOperateKey key : {AIOperateKey::line_draft_coloring, AIOperateKey::art_fusion}) {
      const ai_engine::AIJsonResult result = run(key, requestMap());
      EXPECT_EQ(result.code, c.code) << result.msg.toStdString();
    }
  }
  for (const auto& request : peer.requests()) EXPECT_NE(request.path, kTxt2Img);
}

TEST_F(SdEngineTest, ExpansionSendsWithoutAskingForControlNetModels) {
  webui_.setControlNetInstalled(false);
  const ai_engine::AIJsonResult result = run(AIOperateKey::expand_pic, requestMap());
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "data is null");
  EXPECT_TRUE(received(kControlNetList).empty());
  EXPECT_EQ(received(kTxt2Img, "POST").size(), 1u);
}

TEST_F(SdEngineTest, CancelledGenerationAnswersCancelAndKeepsTheEarlierResult) {
  webui_.setFault(kTxt2Img, Fault::Stall);
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  writeText(resultPath, "earlier result");
  auto token = std::make_shared<netx_wrapper::NetXCancelToken>();

  auto task = engine_->aiFunc(AIOperateKey::text_to_pic, map, token);
  ASSERT_TRUE(base::processEventsUntil([&] { return !received(kTxt2Img, "POST").empty(); }, 20000));
  EXPECT_EQ(engine_->cancelToken, token);
  token->cancel();
  const ai_engine::AIJsonResult result = base::runToCompletion(std::move(task), 20000);

  EXPECT_EQ(result.code, AIResultCode::cancel);
  EXPECT_EQ(result.msg, "cancel");
  EXPECT_EQ(readText(resultPath), "earlier result");
}

TEST_F(SdEngineTest, StalledWebUiPastTheTimeOutIsAFailureNotACancel) {
  webui_.setFault(kImg2Img, Fault::Stall);
  engine_->timeout = 300;
  const ai_engine::AIJsonResult result =
      run(AIOperateKey::repaint, requestMap(), std::make_shared<netx_wrapper::NetXCancelToken>());
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "data is null");
}

TEST_F(SdEngineTest, BadAnswerIsAFailureAndWritesNothing) {
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  for (Fault fault : {Fault::Garbage, Fault::BadImage, Fault::Fail500}) {
    SCOPED_TRACE(static_cast<int>(fault));
    writeText(resultPath, "earlier result");
    webui_.setFault(kTxt2Img, fault);
    EXPECT_EQ(run(AIOperateKey::text_to_pic, map).code, AIResultCode::fail);
    EXPECT_EQ(readText(resultPath), "earlier result");
  }
}

TEST_F(SdEngineTest, AnswersOfTheWrongShapeAreFailures) {
  // Shapes the stand-in WebUI never produces, from a plain scripted peer.
  fake_http::FakeHttpServer peer;
  peer.start();
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = peer.url();
  writeSettings(cfg);
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  const std::vector<fake_http::FakeReply> replies{
      fake_http::FakeReply::json(Json{{"images", Json::array({"aGVsbG8gd29ybGQ="})}}),  // base64, but no image
      fake_http::FakeReply::json(Json{{"images", Json::array()}}),
      fake_http::FakeReply::json(Json{{"images", "aGVsbG8="}}),
      fake_http::FakeReply::json(Json{{"info", "no pictures"}}),
      fake_http::FakeReply::json(Json::array({1, 2})),
      fake_http::FakeReply::text("{\"images\": [\"iVBORw0KGgo=!!\"]}"),
      fake_http::FakeReply::json(Json{{"images", Json::array({"iVBORw0KGgo"})}}),  // padding missing
      // A PNG signature with no header after it: the format is known, the size is not.
      fake_http::FakeReply::json(Json{{"images", Json::array({"iVBORw0KGgo="})}}),
  };
  for (size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(i);
    writeText(resultPath, "earlier result");
    peer.route("POST", kTxt2Img, replies[i]);
    const ai_engine::AIJsonResult result = run(AIOperateKey::text_to_pic, map);
    EXPECT_EQ(result.code, AIResultCode::fail) << result.msg.toStdString();
    EXPECT_EQ(readText(resultPath), "earlier result");
  }
}

TEST_F(SdEngineTest, AnUpscaleTooLargeForQtToDecodeAtOnceIsStillAResult) {
  // A 2000 x 1500 selection upscaled four times: 48 megapixels, past Qt's decoding limit.
  QImage selection(2000, 1500, QImage::Format_RGB32);
  selection.fill(Qt::darkCyan);
  const QString source = exportDir_ + "/selection.png";
  ASSERT_TRUE(selection.save(source, "PNG"));
  Json map = requestMap();
  map["img"] = source.toStdString();
  map["upscaling_resize"] = 4;
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());

  const ai_engine::AIJsonResult result = run(AIOperateKey::non_destructive, map);
  ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
  QImageReader written(resultPath);
  EXPECT_EQ(written.format(), "png");
  EXPECT_EQ(written.size(), QSize(8000, 6000));
  // What made the whole-picture check call it "not an image".
  EXPECT_TRUE(QImageReader(resultPath).read().isNull());
}

TEST_F(SdEngineTest, AResultFarBeyondWhatWasAskedIsAFailureAndNeverStored) {
  webui_.setFault("", Fault::HugeImage);
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  // Bounded by the requested size, and for an upscale by its input picture's.
  for (const AIOperateKey key : {AIOperateKey::text_to_pic, AIOperateKey::non_destructive}) {
    SCOPED_TRACE(aiOperateKeyName(key).toStdString());
    writeText(resultPath, "earlier result");
    const ai_engine::AIJsonResult result = run(key, map);
    EXPECT_EQ(result.code, AIResultCode::fail) << result.msg.toStdString();
    EXPECT_TRUE(result.msg.contains("30000")) << result.msg.toStdString();
    EXPECT_EQ(readText(resultPath), "earlier result");
  }
}

TEST_F(SdEngineTest, StyleWeightGoesOutWithinWhatControlNetTakes) {
  struct Case {
    Json weight;
    Json sent;
  };
  const Case cases[] = {{3.5, 2.0}, {7, 2.0}, {-0.5, 0.0}, {0.8, 0.8}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight.dump());
    Json map = requestMap();
    map["weight"] = c.weight;
    const ai_engine::AIJsonResult result = run(AIOperateKey::art_fusion, map);
    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    const Json unit = lastBody(kTxt2Img)["alwayson_scripts"]["controlnet"]["args"][0];
    EXPECT_EQ(unit["module"], "ip-adapter_clip_sd15");
    EXPECT_EQ(unit["weight"].dump(), c.sent.dump());
  }
}

TEST_F(SdEngineTest, AStalledStyleHostEndsOnTheDefaultTimeOutNotTheGenerations) {
  fake_http::FakeHttpServer styleHost;
  styleHost.start();
  styleHost.route("GET", "/style.png", fake_http::FakeReply::stall());
  Json map = requestMap();
  map["img1"] = styleHost.url("/style.png").toStdString();
  ASSERT_EQ(engine_->timeout, ai_engine::StableDiffusionEngine::kGenerationTimeoutMs);

  const ai_engine::AIJsonResult result =
      base::runToCompletion(engine_->aiFunc(AIOperateKey::art_fusion, map, nullptr), 20000);
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(styleHost.requests().size(), 1u);
  EXPECT_TRUE(received(kTxt2Img).empty());
}

TEST_F(SdEngineTest, UnreadableInputReachesTheCallerBeforeAnythingIsSent) {
  Json map = requestMap();
  map["img"] = (exportDir_ + "/missing.png").toStdString();
  EXPECT_THROW(run(AIOperateKey::repaint, map), ai_engine::StableDiffusionInputError);
  EXPECT_THROW(run(AIOperateKey::expand_pic, map), ai_engine::StableDiffusionInputError);
  EXPECT_TRUE(webui_.requests().empty());

  const ai_engine::AIJsonResult matting = run(AIOperateKey::ai_matting, requestMap());
  EXPECT_EQ(matting.code, AIResultCode::fail);
  EXPECT_EQ(matting.msg, "def");
  EXPECT_TRUE(webui_.requests().empty());
}

TEST_F(SdEngineTest, GenerationUsesTheSettingsFileAsItIsNow) {
  ai_engine::StableDiffusionGlobalCfg held = *base::runToCompletion(engine_->loadConfig());
  ai_engine::StableDiffusionGlobalCfg other = settingsForWebUi();
  other.advance("repaint")->pic_diff = 0.6;
  writeSettings(other);  // another window saved meanwhile
  ASSERT_EQ(run(AIOperateKey::repaint, requestMap()).code, AIResultCode::suc);
  EXPECT_DOUBLE_EQ(lastBody(kImg2Img)["denoising_strength"].get<double>(), 0.6);
  EXPECT_DOUBLE_EQ(held.advance("repaint")->pic_diff, 0.75);

  // An operation without an entry cannot be sent.
  other.advanceds.erase(other.advanceds.begin() + 1);
  writeSettings(other);
  EXPECT_THROW(run(AIOperateKey::repaint, requestMap()), ai_engine::StableDiffusionInputError);
}

}  // namespace

namespace {

TEST_F(SdEngineTest, EngineDroppedWhileARequestRunsEndsTheCallSafely) {
  // Dropped while waiting for the ControlNet list: the call must not touch the dead engine.
  webui_.setFault(QStringLiteral("/controlnet/model_list"), Fault::Delay, 300);
  auto colouring = engine_->aiFunc(AIOperateKey::line_draft_coloring, requestMap(), nullptr);
  ASSERT_TRUE(base::processEventsUntil([&] { return !received(kControlNetList).empty(); }, 20000));
  engine_.reset();
  EXPECT_THROW(base::runToCompletion(std::move(colouring), 20000), ai_engine::StableDiffusionEngineGone);
  EXPECT_TRUE(received(kTxt2Img).empty());

  // Dropped while the generation itself is out: the answer still lands in the result file.
  engine_ = std::make_unique<ai_engine::StableDiffusionEngine>(entity_);
  webui_.setFault(kTxt2Img, Fault::Delay, 300);
  const Json map = requestMap();
  auto generation = engine_->aiFunc(AIOperateKey::text_to_pic, map, nullptr);
  ASSERT_TRUE(base::processEventsUntil([&] { return !received(kTxt2Img).empty(); }, 20000));
  engine_.reset();
  EXPECT_EQ(base::runToCompletion(std::move(generation), 20000).code, AIResultCode::suc);
  EXPECT_FALSE(QImage(QString::fromStdString(map["ai"].get<std::string>())).isNull());
}

}  // namespace

namespace {
// The most bytes any of the window's replies has taken in, for as long as it lives: replies made
// while it runs are found on the next turn of the event loop, long before their bodies arrive.
class ReplyMeter {
 public:
  ReplyMeter() {
    QObject::connect(&scan_, &QTimer::timeout, [this] {
      for (QNetworkReply* reply : netx_wrapper::NetworkAccess::current().manager().findChildren<QNetworkReply*>()) {
        if (seen_.contains(reply)) continue;
        seen_.insert(reply);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &scan_,
                         [this](qint64 received, qint64) { peak_ = std::max(peak_, received); });
      }
    });
    scan_.start(0);
  }
  qint64 peak() const { return peak_; }

 private:
  QTimer scan_;
  QSet<QNetworkReply*> seen_;
  qint64 peak_ = 0;
};

enum class HostileBody { endless, lyingLength, overByOne, atCap };

QCoro::Task<void> runInto(QCoro::Task<ai_engine::AIJsonResult> task, std::optional<ai_engine::AIJsonResult>* out) {
  *out = co_await std::move(task);
}

// A generation answer of exactly `size` bytes that holds `png` and pads the rest with its info text.
QByteArray answerOfSize(const QByteArray& png, qint64 size) {
  const QByteArray open = "{\"images\":[\"" + png.toBase64() + "\"],\"info\":\"";
  const QByteArray close = "\"}";
  return open + QByteArray(size - open.size() - close.size(), 'i') + close;
}
}  // namespace

TEST_F(SdEngineTest, EveryGenerationAnswerIsHeldToItsCapWhateverItsStatus) {
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  QByteArray png;
  QBuffer buffer(&png);
  QImage small(32, 32, QImage::Format_RGB32);
  small.fill(Qt::darkYellow);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
  // What the HTTP stack hands over before the abort, queued on the event loop, lands: on a loaded machine
  // a local peer gets several MiB in meanwhile (the same allowance as the HTTP client's own table).
  constexpr qint64 kSlackBytes = 8 * 1024 * 1024;

  // The real cap is pinned below; a smaller one keeps the rows quick under the sanitizers.
  engine_->maxAnswerBytes = 4 * 1024 * 1024;
  for (const int status : {200, 404, 500}) {
    const qint64 cap = status == 200 ? engine_->maxAnswerBytes : netx_wrapper::ReplyWatch::kMaxErrorAnswerBytes;
    for (const HostileBody body :
         {HostileBody::endless, HostileBody::lyingLength, HostileBody::overByOne, HostileBody::atCap}) {
      SCOPED_TRACE(std::to_string(status) + " body " + std::to_string(int(body)));
      fake_http::FakeReply reply;
      switch (body) {
        case HostileBody::endless:
          reply = fake_http::FakeReply::endless(QByteArray(64 * 1024, 'x'), "application/json").withStatus(status);
          break;
        case HostileBody::lyingLength:
          reply = fake_http::FakeReply::text("{\"images\":[\"", status, "application/json")
                      .withHeader("Content-Length", QByteArray::number(cap + 1))
                      .cutAfter(8, fake_http::FakeReply::Kind::headThenStall);
          break;
        case HostileBody::overByOne:
          reply = fake_http::FakeReply::text(answerOfSize(png, cap + 1), status, "application/json");
          break;
        case HostileBody::atCap:
          reply = fake_http::FakeReply::text(answerOfSize(png, cap), status, "application/json");
          break;
      }
      // A WebUI of its own per row: an aborted answer holds the client's connection a while.
      fake_http::FakeHttpServer peer;
      peer.start();
      peer.route("POST", kTxt2Img, reply);
      ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
      cfg.stable_diffusion.host = peer.url();
      writeSettings(cfg);
      writeText(resultPath, "earlier result");
      ai_engine::AIJsonResult result;
      qint64 peak = 0;
      {
        ReplyMeter meter;
        result = run(AIOperateKey::text_to_pic, map);
        peak = meter.peak();
      }

      EXPECT_LE(peak, cap + kSlackBytes);
      EXPECT_TRUE(QDir(exportDir_).entryList({"*.part*", "*.tmp", "ai.png.*"}, QDir::Files | QDir::Hidden).isEmpty());
      if (status == 200 && body == HostileBody::atCap) {
        ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
        QFile written(resultPath);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == png);
        continue;
      }
      EXPECT_EQ(result.code, AIResultCode::fail) << result.msg.toStdString();
      EXPECT_EQ(readText(resultPath), "earlier result");
      if (body == HostileBody::endless) {
        // The refused answer's connection is closed, not drained for ever by the HTTP stack, and what the
        // peer got out stops near the cap: past it only what the sockets' buffers on both sides and the
        // reply's own buffer held when the abort landed (18 MB past a 32 MiB cap on a loaded machine).
        EXPECT_TRUE(base::processEventsUntil([&] { return peer.openEndlessConnections() == 0; }, 10000))
            << peer.endlessBytesSent() << " bytes sent so far";
        EXPECT_LE(peer.endlessBytesSent(), cap + 4 * kSlackBytes);
      }
    }
  }
}

TEST_F(SdEngineTest, TheGenerationAnswerCapIsTheRealOneAndAnAnswerAnnouncingMoreIsRefusedUnread) {
  const qint64 cap = qint64(160) * 1024 * 1024;
  EXPECT_EQ(engine_->maxAnswerBytes, cap);
  EXPECT_EQ(engine_->minAnswerBytesPerSecond, 8 * 1024);
  EXPECT_EQ(engine_->answerRateGraceMs, 10000);
  fake_http::FakeHttpServer peer;
  peer.start();
  peer.route("POST", kTxt2Img,
             fake_http::FakeReply::text("{\"images\":[\"", 200, "application/json")
                 .withHeader("Content-Length", QByteArray::number(cap + 1))
                 .cutAfter(8, fake_http::FakeReply::Kind::headThenStall));
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = peer.url();
  writeSettings(cfg);
  EXPECT_EQ(run(AIOperateKey::text_to_pic, requestMap()).code, AIResultCode::fail);
}

TEST_F(SdEngineTest, APictureThatStartsLikeNoResultIsRefusedBeforeItIsDecodedWhole) {
  // The first megabyte of a PNG of 30000 pixels a side, and then text that is not base64 at all: the
  // header decides before the rest is decoded, so the failure names the size.
  const QByteArray text = fake_sd_webui::PictureCodec::onePng(30000, 30000, Qt::gray).toBase64().left(1024 * 1024) +
                          QByteArray(1024 * 1024, '!');
  fake_http::FakeHttpServer peer;
  peer.start();
  peer.route("POST", kTxt2Img, fake_http::FakeReply::text("{\"images\":[\"" + text + "\"]}", 200, "application/json"));
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = peer.url();
  writeSettings(cfg);
  const Json map = requestMap();
  writeText(QString::fromStdString(map["ai"].get<std::string>()), "earlier result");

  const ai_engine::AIJsonResult result = run(AIOperateKey::text_to_pic, map);

  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_TRUE(result.msg.contains("30000 x 30000")) << result.msg.toStdString();
  EXPECT_EQ(readText(QString::fromStdString(map["ai"].get<std::string>())), "earlier result");
}

TEST_F(SdEngineTest, TheAnswerIsDecodedAndWrittenWhileTheWindowGoesOn) {
  // A picture is decoded and written by a worker; an answer that holds none is found out by the decode
  // alone, so it too waits for the worker.
  const std::optional<Fault> answers[] = {std::nullopt, Fault::Garbage, Fault::BadImage, Fault::HugeImage};
  for (const std::optional<Fault>& fault : answers) {
    SCOPED_TRACE(fault ? int(*fault) : -1);
    webui_.setFault(kTxt2Img, fault ? *fault : Fault::None);
    const size_t postsBefore = received(kTxt2Img, "POST").size();
    const Json map = requestMap();
    const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
    writeText(resultPath, "earlier result");
    std::optional<ai_engine::AIJsonResult> result;
    netx_test::WorkerPoolGate gate;

    auto task = engine_->aiFunc(AIOperateKey::text_to_pic, map, nullptr);
    base::launch(runInto(std::move(task), &result), "generation");
    // The answer is in and its reply let go, yet the call waits: the rest is a worker's.
    ASSERT_TRUE(base::processEventsUntil(
        [&] { return received(kTxt2Img, "POST").size() > postsBefore && !netx_test::hasLiveReply(); }, 20000));
    base::processEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(readText(resultPath), "earlier result");
    gate.open();
    ASSERT_TRUE(base::processEventsUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(result->code, fault ? AIResultCode::fail : AIResultCode::suc) << result->msg.toStdString();
    EXPECT_EQ(QImage(resultPath).isNull(), fault.has_value());
  }
}

TEST_F(SdEngineTest, AGenerationThatDripsOrIsSentElsewhereFailsAndKeepsTheEarlierResult) {
  const Json map = requestMap();
  const QString resultPath = QString::fromStdString(map["ai"].get<std::string>());
  fake_http::FakeHttpServer elsewhere;
  elsewhere.start();
  elsewhere.route("*", "*", fake_http::FakeReply::text("{}", 200, "application/json"));
  // Quick limits for the drip: the real ones are pinned above.
  engine_->minAnswerBytesPerSecond = 1024;
  engine_->answerRateGraceMs = 500;
  struct Row {
    const char* name;
    fake_http::FakeReply reply;
  };
  const Row rows[] = {
      // A byte every 100 ms: the receive limit (half an hour here) never ends it.
      {"drip", fake_http::FakeReply::drip(100, "{\"images\":[\"", "application/json")},
      {"307 to another host", fake_http::FakeReply::redirect(elsewhere.url(kTxt2Img).toUtf8(), 307)},
      {"308 to another host", fake_http::FakeReply::redirect(elsewhere.url(kTxt2Img).toUtf8(), 308)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_http::FakeHttpServer peer;
    peer.start();
    peer.route("POST", kTxt2Img, row.reply);
    ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
    cfg.stable_diffusion.host = peer.url();
    writeSettings(cfg);
    writeText(resultPath, "earlier result");

    const ai_engine::AIJsonResult result = run(AIOperateKey::text_to_pic, map);

    EXPECT_EQ(result.code, AIResultCode::fail);
    EXPECT_EQ(result.msg, "data is null");
    EXPECT_EQ(readText(resultPath), "earlier result");
    EXPECT_EQ(peer.requestsTo(kTxt2Img).size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
  }
}

TEST_F(SdEngineTest, AGenerationAnswerNearItsCapCostsWellUnderThreeTimesItsSize) {
  if (!QFile::exists(QStringLiteral("/proc/self/clear_refs"))) GTEST_SKIP() << "no peak memory to read here";
  // A picture answer of 48 MiB: a real picture header, then bytes that do not compress, as base64.
  constexpr qint64 kAnswerBytes = qint64(48) * 1024 * 1024;
  QByteArray picture = fake_sd_webui::PictureCodec::onePng(64, 64, Qt::darkGreen);
  const qint64 pictureBytes = (kAnswerBytes - 64) / 4 * 3;
  picture.reserve(pictureBytes);
  QRandomGenerator random(11);
  while (picture.size() < pictureBytes) picture.append(char(random.generate()));
  const QByteArray answer = "{\"images\":[\"" + picture.toBase64() + "\"],\"info\":\"{}\"}";
  picture = QByteArray();
  const QByteArray small = "{\"images\":[\"" + fake_sd_webui::PictureCodec::onePng(64, 64, Qt::red).toBase64() + "\"]}";
  fake_http::FakeHttpServer peer;
  peer.start();
  int posts = 0;
  peer.route("POST", kTxt2Img, [&](const fake_http::RecordedRequest&) {
    return fake_http::FakeReply::text(++posts == 1 ? small : answer, 200, "application/json");
  });
  ai_engine::StableDiffusionGlobalCfg cfg = settingsForWebUi();
  cfg.stable_diffusion.host = peer.url();
  writeSettings(cfg);

  // Freed memory goes back at once, so that what stays resident is what the window still holds.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString sanitizer = environment.value("ASAN_OPTIONS");
  environment.insert("ASAN_OPTIONS", (sanitizer.isEmpty() ? QString() : sanitizer + ":") +
                                         "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0");
  QProcess child;
  child.setProcessEnvironment(environment);
  child.start(QStringLiteral(SD_ANSWER_PEAK_PATH), {dir_.filePath("Usr"), exportDir_ + "/large.png"});
  ASSERT_TRUE(base::processEventsUntil([&] { return child.state() == QProcess::NotRunning; }, 240000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  const auto match = QRegularExpression("peak_growth_bytes=(-?\\d+)").match(output);
  ASSERT_TRUE(match.hasMatch()) << output.toStdString();
  const qint64 growth = match.captured(1).toLongLong();
  EXPECT_EQ(posts, 2);
  // The answer arrives in pieces, is joined and then decoded where it lies: about twice its size at
  // the peak. Parsing it into a value first held it three times over and more.
  EXPECT_LT(double(growth) / double(answer.size()), 2.5)
      << growth << " bytes over a " << answer.size() << " byte answer";
  std::printf("peak growth %.2f times the answer\n", double(growth) / double(answer.size()));
}
