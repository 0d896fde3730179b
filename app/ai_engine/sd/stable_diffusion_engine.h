#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "foundation/base/async.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_response.h"

namespace ai_engine {

// An input the screens handed over that cannot be sent (a picture file that cannot be read, an
// operation without settings). It reaches the caller of aiFunc, who counts it as a failed generation.
class StableDiffusionInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine was dropped while one of its requests ran; the call has nobody left to answer.
class StableDiffusionEngineGone : public std::runtime_error {
 public:
  StableDiffusionEngineGone() : std::runtime_error("the engine was dropped while its request ran") {}
};

// The local engine: a Stable Diffusion WebUI the user runs, reached over its HTTP API and its
// ControlNet extension.
class StableDiffusionEngine : public AbsAIEngine {
 public:
  static constexpr int kGenerationTimeoutMs = 1'800'000;
  static constexpr int kModelListTimeoutMs = 2'000;
  static constexpr int kOptionsSwitchConnectMs = 15'000;
  static constexpr int kOptionsSwitchReceiveMs = 180'000;

  explicit StableDiffusionEngine(std::shared_ptr<AIEngineItemEntity> entity);

  // The largest generation answer taken in; larger ones fail as bad answers.
  qint64 maxAnswerBytes = netx_wrapper::NetXAbsRequest::kMaxPictureJsonAnswerBytes;
  // Once a generation's answer starts it has to keep this pace (see NetXAbsRequest); the wait before
  // it starts is the generation time-out's.
  qint64 minAnswerBytesPerSecond = netx_wrapper::NetXAbsRequest::kMinAnswerBytesPerSecond;
  int answerRateGraceMs = netx_wrapper::NetXAbsRequest::kAnswerRateGraceMs;

  QCoro::Task<AIResult<>> tryConnect(CancelToken cancelToken = nullptr) override;
  QCoro::Task<Config> loadConfig(bool force = false) override;
  QCoro::Task<void> flushConfig() override;
  Config getConfig() override;
  QCoro::Task<AIResult<QString>> getCurModel() override;
  QCoro::Task<AIResult<>> setModelOption(AIOperateKey key) override;
  void setHost(QString host) override;
  QCoro::Task<AIJsonResult> aiFunc(AIOperateKey key, Json params, CancelToken cancelToken) override;
  // The WebUI reports no progress; the screens simulate it.
  QCoro::Task<AIJsonResult> aiProgress(Json query) override;

  // The request builders, one per WebUI route; `map` is already reduced to the operation's keys.
  QCoro::Task<AIJsonResult> txt2img(Json map, QString operation);
  QCoro::Task<AIJsonResult> inpaint(Json map, QString operation);
  QCoro::Task<AIJsonResult> expand(Json map, QString operation);
  QCoro::Task<AIJsonResult> draftColoring(Json map, QString operation);
  QCoro::Task<AIJsonResult> upscale(Json map, QString operation);
  QCoro::Task<AIJsonResult> artFusion(Json map, QString operation);

  // The keys an operation reads; nothing for an operation the WebUI cannot run.
  static std::optional<QStringList> keptKeys(AIOperateKey key);

 private:
  QString host() const;
  const StableDiffusionAdvanceCfg& advanceOf(const QString& operation) const;
  int generationTimeoutMs() const;
  // The ControlNet model list's entries; nothing, with `failure` set, when the extension is missing or
  // lists no model.
  QCoro::Task<std::optional<Json>> fetchControlNetModels(AIJsonResult& failure);
  // Posts a generation to `path` and stores the answer's picture (under `pictureKey`) in `resultPath`.
  QCoro::Task<AIJsonResult> generate(QString path, Json body, const char* pictureKey, QString resultPath, int maxSide);
  // The style picture of style fusion: downloaded when it is an address, else read from its file.
  QCoro::Task<std::optional<QByteArray>> styleImage(Json source, AIJsonResult& failure);

  Config _config;
  // Screens may drop an engine while a request is out; every coroutine checks it after each wait.
  base::Lifetime _lifetime;
};

}  // namespace ai_engine
