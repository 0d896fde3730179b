#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QColor>
#include <QString>
#include <QTemporaryDir>

#include "app/ai_engine/sd/stable_diffusion_engine.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"

namespace sd_test {

// A fresh window with its user folder in a temporary directory, a stand-in WebUI on loopback, and
// an engine whose settings file points at it.
class SdEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the engine's settings file with `cfg` (its host as given).
  void writeSettings(const ai_engine::StableDiffusionGlobalCfg& cfg);
  // Default settings aimed at the stand-in.
  ai_engine::StableDiffusionGlobalCfg settingsForWebUi() const;
  QString settingsPath() const;
  QString readText(const QString& path) const;
  void writeText(const QString& path, const QByteArray& bytes) const;
  // A real PNG file in the generation folder.
  QString picture(const QString& name, QColor colour, int size = 64) const;
  // What the screens hand to aiFunc, for every operation at once.
  Json requestMap() const;

  // Requests the stand-in received on `path`, in order.
  std::vector<fake_sd_webui::Recorded> received(const QString& path, const QString& method = QString()) const;
  // The last body sent to `path`, parsed.
  Json lastBody(const QString& path) const;

  ai_engine::AIJsonResult run(AIOperateKey key, const Json& map, ai_engine::AbsAIEngine::CancelToken token = nullptr);

  QTemporaryDir dir_;
  std::unique_ptr<base::WindowScope> scope_;
  fake_sd_webui::FakeSdWebUi webui_;
  std::shared_ptr<ai_engine::AIEngineItemEntity> entity_;
  std::unique_ptr<ai_engine::StableDiffusionEngine> engine_;
  QString exportDir_;
};

}  // namespace sd_test
