#include "app/ai_engine/server/server_engine.h"
#include "app/utils/utils.h"

#include "app/ai_engine/engine_cfg_file.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/server/ai_task_detail.h"
#include "app/ai_engine/server/ai_task_info.h"
#include "app/ai_engine/server/server_task_builder.h"
#include "app/cloud/assets_manager.h"
#include "app/cloud/qiniu_upload_client.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/net/api_call.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ai_engine {
namespace {

const NetXSendOptions kServerQuiet{.netErrorTip = false};

QString serverJsonText(const Json& json) {
  return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// How a map value reads in a log line.
QString serverValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return base::dartNumText(value);
  return serverJsonText(value);
}

bool serverTestService() { return BuildConfig::get().testService; }

// Uploads in order; the first file storage does not take ends the run.
QCoro::Task<bool> serverUploadAll(std::vector<ServerUpload> uploads) {
  const std::shared_ptr<cloud::AssetsManager> assets = services_factory::ofShared<cloud::AssetsManager>();
  for (const ServerUpload& upload : uploads) {
    bool stored = false;
    try {
      auto uploading = assets->storage.uploadFile(upload.key, upload.filePath);
      stored = co_await std::move(uploading);
    } catch (const cloud::QiniuUploadError&) {
      // Storage has logged why; for the task it is one more input that never arrived.
      stored = false;
    }
    if (!stored) co_return false;
  }
  co_return true;
}

QCoro::Task<AIJsonResult> serverSubmit(QString kind, Json data, AbsAIEngine::CancelToken cancelToken) {
  AIJsonResult result;
  auto request = api_call::formPost(ApiPath::aiTaskSubmit);
  request->addParam(QStringLiteral("type"), kind);
  request->addParam(QStringLiteral("data"), QString::fromLatin1(serverJsonText(data).toUtf8().toBase64()));
  request->cancelToken = std::move(cancelToken);
  auto sending = api_call::sendFor<AiTaskInfo>(request, kServerQuiet);
  const BaseResponse<AiTaskInfo> response = co_await std::move(sending);
  if (response.isDataOK()) {
    result.setSuccessData(response.data->toJson());
  } else {
    result.setNullDataFail();
  }
  co_return result;
}

void serverLogStyle(const Json& map, const StableDiffusionAdvanceCfg* entry) {
  if (serverTestService()) {
    LogX::d(serverJsonText(map));
    LogX::d(entry ? serverJsonText(entry->toJson()) : QStringLiteral("null"));
  }
  LogX::d(QStringLiteral("额外配置 weight:") + serverValueText(map.value("weight", Json())));
  LogX::d(QStringLiteral("额外配置 prompt:") + serverValueText(map.value("prompt", Json())));
}

}  // namespace

ServerEngine::ServerEngine(std::shared_ptr<AIEngineItemEntity> entity) : AbsAIEngine(std::move(entity)) {}

ServerEngine::~ServerEngine() = default;

QCoro::Task<AIResult<>> ServerEngine::tryConnect(CancelToken) {
  AIResult<> result;
  auto loading = loadConfig(false);
  const Config config = co_await std::move(loading);
  if (config) {
    config->stable_diffusion.modelList = {StableDiffusionModel{
        QStringLiteral("Lumetra"), StableDiffusionConst::modelList().at(0), QStringLiteral("NULL")}};
  }
  result.setSuccess();
  co_return result;
}

QCoro::Task<AbsAIEngine::Config> ServerEngine::loadConfig(bool force) {
  // Copies only: QCoro's co_return moves from an lvalue, which would empty the member.
  if (!force && config_) co_return Config(config_);
  const base::LifetimeGuard alive = lifetime_.guard();
  auto reading = readCfg();
  const std::optional<QString> text = co_await std::move(reading);

  std::optional<StableDiffusionGlobalCfg> loaded;
  if (text && !text->isEmpty()) loaded = EngineCfgFile::settingsOf(base::parseJsonOrThrow(*text));
  if (!alive) {
    co_return std::make_shared<StableDiffusionGlobalCfg>(loaded ? std::move(*loaded)
                                                                : StableDiffusionGlobalCfg::defCfg());
  }
  if (loaded) {
    // Changed in place: callers edit the object they were handed and then flush it.
    if (config_) {
      *config_ = std::move(*loaded);
    } else {
      config_ = std::make_shared<StableDiffusionGlobalCfg>(std::move(*loaded));
    }
    rememberCfg(*config_);
  } else if (!config_) {
    config_ = std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
    rememberCfg(*config_);
  }
  co_return Config(config_);
}

QCoro::Task<void> ServerEngine::flushConfig() {
  if (!config_) co_return;
  try {
    auto writing = commitCfg(config_);
    co_await std::move(writing);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("高级配置保存异常 ") + QString::fromUtf8(error.what()));
  }
}

AbsAIEngine::Config ServerEngine::getConfig() {
  return config_ ? config_ : std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
}

QCoro::Task<AIResult<QString>> ServerEngine::getCurModel() {
  AIResult<QString> result;
  result.setSuccessData(StableDiffusionConst::modelList().at(0));
  co_return result;
}

QCoro::Task<AIResult<>> ServerEngine::setModelOption(AIOperateKey) {
  AIResult<> result;
  result.setSuccess();
  co_return result;
}

void ServerEngine::setHost(QString) {}

QCoro::Task<AIJsonResult> ServerEngine::aiFunc(AIOperateKey key, Json params, CancelToken cancelToken) {
  this->cancelToken = cancelToken;
  const std::optional<QStringList> keys = ServerTaskBuilder::keysFor(key);
  if (!keys) co_return AIJsonResult{};
  Json map = Utils::extractKeys(params, *keys);
  if (key != AIOperateKey::art_fusion) {
    auto running = buildAndSubmit(key, std::move(map), std::move(cancelToken));
    co_return co_await std::move(running);
  }
  // Style fusion answers broken input (settings, files) with a plain failure rather than an error.
  AIJsonResult result;
  try {
    auto running = buildAndSubmit(key, std::move(map), std::move(cancelToken));
    result = co_await std::move(running);
  } catch (const std::exception& error) {
    LogX::w(QString::fromUtf8(error.what()));
  }
  co_return result;
}

QCoro::Task<AIJsonResult> ServerEngine::buildAndSubmit(AIOperateKey key, Json map, CancelToken cancelToken) {
  auto loading = loadConfig(true);
  const Config config = co_await std::move(loading);
  // No member is touched from here on: the screen may drop the engine while its task goes out.
  const StableDiffusionAdvanceCfg* entry = config->advance(aiOperateKeyName(key));
  if (key == AIOperateKey::art_fusion) serverLogStyle(map, entry);
  const ServerTask task = ServerTaskBuilder::build(key, map, entry, ServerTaskBuilder::folderFor(key, map));
  if (key == AIOperateKey::expand_pic && serverTestService()) {
    LogX::d(serverJsonText(map));
    LogX::d(serverJsonText(task.data));
  }

  auto uploading = serverUploadAll(task.uploads);
  const bool uploaded = co_await std::move(uploading);
  if (!uploaded) {
    AIJsonResult failed;
    failed.setUploadFail();
    co_return failed;
  }
  if (key == AIOperateKey::art_fusion && serverTestService()) {
    LogX::d(QStringLiteral("图片构建完成 ") + serverJsonText(task.data));
  }
  auto submitting = serverSubmit(task.kind, task.data, std::move(cancelToken));
  co_return co_await std::move(submitting);
}

QCoro::Task<AIJsonResult> ServerEngine::aiProgress(Json query) {
  AIJsonResult result;
  auto request = api_call::formPost(ApiPath::aiTaskInfo);
  if (query.is_object()) request->params = std::move(query);
  auto sending = api_call::sendFor<AiTaskDetail>(request, kServerQuiet);
  const BaseResponse<AiTaskDetail> response = co_await std::move(sending);
  if (response.isDataOK()) {
    result.setSuccessData(response.data->toJson());
  } else {
    result.setNullDataFail();
  }
  co_return result;
}

}  // namespace ai_engine
