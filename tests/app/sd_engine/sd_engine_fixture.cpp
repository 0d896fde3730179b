#include "tests/app/sd_engine/sd_engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include "app/cloud/assets_manager.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace sd_test {

void SdEngineFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  scope_ = std::make_unique<base::WindowScope>(0);
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = dir_.filePath("Usr");
  QDir().mkpath(assets->usrPath);
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  exportDir_ = dir_.filePath("export/g1");
  QDir().mkpath(exportDir_);
  ASSERT_TRUE(webui_.start());

  entity_ = std::make_shared<ai_engine::AIEngineItemEntity>();
  entity_->id = QStringLiteral("7");
  entity_->engine = QStringLiteral("stable_diffusion");
  entity_->stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(webui_.baseUrl());
  engine_ = std::make_unique<ai_engine::StableDiffusionEngine>(entity_);
  engine_->timeout = ai_engine::StableDiffusionEngine::kGenerationTimeoutMs;
  writeSettings(settingsForWebUi());
}

void SdEngineFixture::TearDown() {
  engine_.reset();
  scope_.reset();
}

ai_engine::StableDiffusionGlobalCfg SdEngineFixture::settingsForWebUi() const {
  ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
  cfg.stable_diffusion.host = webui_.baseUrl();
  return cfg;
}

QString SdEngineFixture::settingsPath() const { return dir_.filePath("Usr/stable_diffusion_7.json"); }

void SdEngineFixture::writeSettings(const ai_engine::StableDiffusionGlobalCfg& cfg) {
  writeText(settingsPath(), QByteArray::fromStdString(cfg.toJson().dump()));
}

QString SdEngineFixture::readText(const QString& path) const {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void SdEngineFixture::writeText(const QString& path, const QByteArray& bytes) const {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QString SdEngineFixture::picture(const QString& name, QColor colour, int size) const {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(colour);
  const QString path = exportDir_ + QLatin1Char('/') + name;
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

Json SdEngineFixture::requestMap() const {
  Json map = Json::object();
  map["img"] = picture("source.png", Qt::red).toStdString();
  map["ai"] = (exportDir_ + "/result.png").toStdString();
  map["mask"] = picture("mask.png", Qt::white).toStdString();
  map["w"] = 64;
  map["h"] = 64;
  map["prompt"] = "a red house";
  map["negative_prompt"] = "blur, lowres";
  map["upscaling_resize"] = 2;
  map["upscaler_1"] = "SwinIR_4x";
  map["resize_mode"] = 0;
  map["folder_id"] = "g1";
  map["img1"] = picture("extension.png", Qt::blue).toStdString();
  map["img1_mask"] = picture("extension_mask.png", Qt::black).toStdString();
  map["module"] = "canny";
  map["weight"] = 0.8;
  map["threshold_a"] = 100;
  map["threshold_b"] = 55;
  map["model"] = "ignored";
  return map;
}

std::vector<fake_sd_webui::Recorded> SdEngineFixture::received(const QString& path, const QString& method) const {
  std::vector<fake_sd_webui::Recorded> out;
  for (const auto& request : webui_.requests()) {
    if (request.path == path && (method.isEmpty() || request.method == method)) out.push_back(request);
  }
  return out;
}

Json SdEngineFixture::lastBody(const QString& path) const {
  const auto requests = received(path, QStringLiteral("POST"));
  if (requests.empty()) return Json();
  return Json::parse(requests.back().body.toStdString());
}

ai_engine::AIJsonResult SdEngineFixture::run(AIOperateKey key, const Json& map,
                                             ai_engine::AbsAIEngine::CancelToken token) {
  return base::runToCompletion(engine_->aiFunc(key, map, std::move(token)), 30000);
}

}  // namespace sd_test
