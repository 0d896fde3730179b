#include "app/ai_engine/sd/stable_diffusion_engine.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

#include "app/ai_engine/engine_cfg_file.h"
#include "app/ai_engine/sd/sd_picture_answer.h"
#include "app/ai_engine/sd/sd_request_bodies.h"
#include "app/cloud/picture_header.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/net/base_request.h"
#include "app/net/net_x.h"
#include "foundation/base/worker_task.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_body.h"
#include "foundation/netx_wrapper/netx_log.h"

namespace ai_engine {
namespace {

const QString kSdJsonContentType = QStringLiteral("application/json");
const QString kSdModelsPath = QStringLiteral("/sdapi/v1/sd-models");
const QString kSdOptionsPath = QStringLiteral("/sdapi/v1/options");
const QString kSdControlNetModelsPath = QStringLiteral("/controlnet/model_list?update=true");

std::shared_ptr<GetRequest> sdGet(const QString& url) {
  auto request = std::make_shared<GetRequest>();
  request->_url = url;
  request->isAbsoluteUrl = true;
  request->isCommonParams = false;
  request->contentType = kSdJsonContentType;
  return request;
}

std::shared_ptr<PostRequest> sdPost(const QString& url, Json body) {
  auto request = std::make_shared<PostRequest>();
  request->_url = url;
  request->isAbsoluteUrl = true;
  request->isCommonParams = false;
  request->contentType = kSdJsonContentType;
  request->params = std::move(body);
  return request;
}

NetXSendOptions sdQuiet() { return NetXSendOptions{false}; }

// A JSON answer arrives decoded; one sent under another content type arrives as its text.
std::optional<Json> sdDecodeAnswer(const Json& data) {
  if (!data.is_string()) return data;
  return netx_wrapper::netx_body::parseJson(QByteArray::fromStdString(data.get<std::string>()));
}

bool sdIsNonEmptyText(const Json& value) { return value.is_string() && !value.get<std::string>().empty(); }

std::string sdFileBase64(const Json& map, const char* key) {
  const Json path = sdMapValue(map, key);
  if (!path.is_string()) {
    throw StableDiffusionInputError(std::string("the picture \"") + key + "\" is not a file path");
  }
  QFile file(base::toQString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw StableDiffusionInputError(std::string("cannot read the picture \"") + key +
                                    "\": " + file.errorString().toStdString());
  }
  return file.readAll().toBase64().toStdString();
}

void sdRequireAlive(const base::LifetimeGuard& alive) {
  if (!alive) throw StableDiffusionEngineGone();
}

// Writes the whole picture or nothing: an earlier result survives a failed write.
bool sdWriteResult(const QString& path, const QByteArray& bytes, QString* error) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

// The longest side a result may have: what was asked for (the requested size, and the input
// picture's for an upscale) at the largest magnification the screens offer. A result beyond it is no
// answer to the request, and the plug-in would try to place it whole in the document.
int sdMaxResultSide(const Json& map) {
  constexpr double kLargestSide = 1 << 20;
  double side = 0;
  for (const char* key : {"w", "h"}) {
    const Json value = sdMapValue(map, key);
    if (value.is_number()) side = std::max(side, std::clamp(value.get<double>(), 0.0, kLargestSide));
  }
  if (const Json source = sdMapValue(map, "img"); source.is_string()) {
    const QSize input = QImageReader(base::toQString(source)).size();
    if (input.isValid()) side = std::max(side, double(std::max(input.width(), input.height())));
  }
  // Nothing to go by: the largest selection the screens send.
  if (side <= 0) side = GlobalConst::maxAreaSize.width();
  return int(std::ceil(side)) * picture_header::kLargestMagnification;
}

// A generation answer on its way to the result file. Filled and read by one worker step at a time;
// it holds only its own copies and plain values, so the engine may go while a step runs.
struct SdPictureJob {
  QByteArray body;  // the WebUI's answer, dropped once its picture is out
  std::string pictureKey;
  int maxSide = 0;
  QByteArray decoded;  // the picture, checked
  QString failReason;  // why there is no picture; empty when there is one

  void decode();
  void write(const QString& path);
};

// A WebUI error page must never land in the result file as if it were a picture: the picture is
// checked before any file is touched.
void SdPictureJob::decode() {
  SdPictureAnswer answer = sdReadPictureAnswer(body, pictureKey, maxSide);
  body = QByteArray();
  decoded = std::move(answer.picture);
  failReason = std::move(answer.failReason);
}

void SdPictureJob::write(const QString& path) {
  QString error;
  if (!sdWriteResult(path, decoded, &error)) failReason = QStringLiteral("cannot write the result: ") + error;
  decoded = QByteArray();
}

// Parsing, decoding and writing a result of tens of MB each take longer than the window may be
// busy, so they run in a worker. The call touches nothing of the engine: an engine dropped while the
// answer is out still gets its result written, as the screens expect.
QCoro::Task<AIJsonResult> sdStorePicture(netx_wrapper::NetXResponse<QByteArray> response, const char* pictureKey,
                                         QString resultPath, int maxSide,
                                         std::shared_ptr<netx_wrapper::NetXCancelToken> token) {
  AIJsonResult result;
  if (!response.data) {
    result.setNoAnswer(response.code == NetX::kInterruptCode);
    co_return result;
  }
  auto job = std::make_shared<SdPictureJob>();
  job->body = std::move(*response.data);
  response.data.reset();
  job->pictureKey = pictureKey;
  job->maxSide = maxSide;
  auto decoding = base::runInWorker([job] { job->decode(); });
  co_await std::move(decoding);
  if (!job->failReason.isEmpty()) {
    result.setFailReason(job->failReason);
    co_return result;
  }
  // Cancelled while the answer was decoded: the earlier result stays, as for a cancel before it came.
  if (token && token->isCancelled()) {
    result.setNoAnswer(true);
    co_return result;
  }
  auto writing = base::runInWorker([job, resultPath] { job->write(resultPath); });
  co_await std::move(writing);
  if (!job->failReason.isEmpty()) {
    result.setFailReason(job->failReason);
    co_return result;
  }
  result.setSuccess();
  co_return result;
}

QString sdResultPath(const Json& map) {
  const Json path = sdMapValue(map, "ai");
  if (!sdIsNonEmptyText(path)) throw StableDiffusionInputError("the request names no result file (\"ai\")");
  return base::toQString(path);
}

// Scheme, host and port alone; nothing for a text that is not an absolute http(s) address.
std::optional<QString> sdOrigin(const QString& host) {
  const QUrl url(host.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
    return std::nullopt;
  }
  QUrl origin;
  origin.setScheme(scheme);
  origin.setHost(url.host());
  origin.setPort(url.port());
  return origin.toString();
}

// Against the test service the request's settings and body go to the debug log, their pictures cut
// to the start of their base64 (megabytes each); otherwise nothing of them is even written out.
void sdDebugInTestService(const QString& title, const Json& json) {
  if (!BuildConfig::get().testService) return;
  LogX::d(title + QString::fromStdString(
                      netx_wrapper::netx_log::forLog(json).dump(-1, ' ', false, Json::error_handler_t::replace)));
}

}  // namespace

StableDiffusionEngine::StableDiffusionEngine(std::shared_ptr<AIEngineItemEntity> entity)
    : AbsAIEngine(std::move(entity)) {}

QString StableDiffusionEngine::host() const { return _config ? _config->stable_diffusion.host : QString(); }

const StableDiffusionAdvanceCfg& StableDiffusionEngine::advanceOf(const QString& operation) const {
  const StableDiffusionAdvanceCfg* cfg = _config ? _config->advance(operation) : nullptr;
  if (!cfg) throw StableDiffusionInputError("no settings for the operation " + operation.toStdString());
  return *cfg;
}

int StableDiffusionEngine::generationTimeoutMs() const { return timeout > 0 ? timeout : kGenerationTimeoutMs; }

QCoro::Task<AIResult<>> StableDiffusionEngine::tryConnect(CancelToken cancelToken) {
  const base::LifetimeGuard alive = _lifetime.guard();
  AIResult<> result;
  co_await loadConfig(false);
  sdRequireAlive(alive);
  const std::optional<QString> origin = sdOrigin(_config->stable_diffusion.host);
  if (!origin) {
    result.setFailReason(QStringLiteral("not an http address: ") + _config->stable_diffusion.host);
    co_return result;
  }
  _config->stable_diffusion.host = *origin;

  auto request = sdGet(*origin + kSdModelsPath);
  request->sendTimeoutMs = request->receiveTimeoutMs = kModelListTimeoutMs;
  request->cancelToken = cancelToken;
  request->isLogResponse = false;
  const auto response = co_await NetX::send<Json>(request, sdQuiet());
  sdRequireAlive(alive);
  if (!response.data) {
    result.setNoAnswer(response.code == NetX::kInterruptCode);
    co_return result;
  }
  const std::optional<Json> list = sdDecodeAnswer(*response.data);
  if (!list || !list->is_array()) {
    const QString error = QStringLiteral("the model list is not a JSON list");
    LogX::e(QStringLiteral("引擎连接异常：") + error);
    result.setFailReason(error);
    co_return result;
  }
  std::vector<StableDiffusionModel> models;
  for (const Json& element : *list) {
    // A checkpoint without its fields would be stored with empty names, and an empty name is the
    // prefix of every checkpoint the WebUI reports later.
    if (!element.is_object()) {
      const QString error = QStringLiteral("a model list entry is not a JSON object");
      LogX::e(QStringLiteral("引擎连接异常：") + error);
      result.setFailReason(error);
      co_return result;
    }
    const SDModelsEntityItem item = SDModelsEntityItem::fromJson(element);
    models.push_back({item.title, item.model_name, item.sha256});
  }
  // One placeholder, not one more per test: repeated tests must not pile up entries or keep stale ones.
  if (models.empty()) models.push_back(StableDiffusionModel::placeholder());
  _config->stable_diffusion.modelList = std::move(models);
  result.setSuccess();
  co_return result;
}

QCoro::Task<AbsAIEngine::Config> StableDiffusionEngine::loadConfig(bool force) {
  // A copy on purpose: QCoro's return_value moves from any non-const lvalue it is handed.
  if (!force && _config) co_return Config(_config);
  const base::LifetimeGuard alive = _lifetime.guard();
  const std::optional<QString> text = co_await readCfg();
  sdRequireAlive(alive);
  if (text && !text->isEmpty()) {
    const std::optional<Json> json = netx_wrapper::netx_body::parseJson(text->toUtf8());
    if (!json || !json->is_object()) {
      throw StableDiffusionInputError("the settings file " + _getCfgName().toStdString() + " is not a JSON object");
    }
    StableDiffusionGlobalCfg cfg = EngineCfgFile::settingsOf(*json);
    // Changed in place: callers edit the object they were handed and then flush it.
    if (_config) {
      *_config = std::move(cfg);
    } else {
      _config = std::make_shared<StableDiffusionGlobalCfg>(std::move(cfg));
    }
    rememberCfg(*_config);
  } else if (!_config) {
    _config = std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
    rememberCfg(*_config);
  }
  co_return Config(_config);
}

QCoro::Task<void> StableDiffusionEngine::flushConfig() {
  if (!_config) co_return;
  co_await commitCfg(_config);
}

AbsAIEngine::Config StableDiffusionEngine::getConfig() {
  return _config ? _config : std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
}

void StableDiffusionEngine::setHost(QString host) {
  if (!_config) return;
  if (entity && entity->stableDiffusionCfg) entity->stableDiffusionCfg->host = host;
  _config->stable_diffusion.host = std::move(host);
}

QCoro::Task<AIResult<QString>> StableDiffusionEngine::getCurModel() {
  AIResult<QString> result;
  if (!_config) co_return result;
  const base::LifetimeGuard alive = _lifetime.guard();
  auto request = sdGet(host() + kSdOptionsPath);
  request->isLogResponse = false;
  const auto response = co_await NetX::send<Json>(request, sdQuiet());
  sdRequireAlive(alive);
  if (!response.data) {
    result.setNullDataFail();
    co_return result;
  }
  const std::optional<Json> options = sdDecodeAnswer(*response.data);
  if (!options || !options->is_object()) {
    result.setFailReason(QStringLiteral("the WebUI options are not a JSON object"));
    co_return result;
  }
  const QString checkpoint = safe_convert::asString(*options, "sd_model_checkpoint");
  QString name = checkpoint;
  for (const StableDiffusionModel& model : _config->stable_diffusion.modelList) {
    if (checkpoint.startsWith(model.model_name)) {
      name = model.model_name;
      break;
    }
  }
  result.setSuccessData(name);
  co_return result;
}

QCoro::Task<AIResult<>> StableDiffusionEngine::setModelOption(AIOperateKey key) {
  AIResult<> result;
  if (!_config) co_return result;
  const base::LifetimeGuard alive = _lifetime.guard();
  auto read = sdGet(host() + kSdOptionsPath);
  read->isLogResponse = false;
  const auto response = co_await NetX::send<Json>(read, sdQuiet());
  sdRequireAlive(alive);
  if (!response.data) {
    result.setNullDataFail();
    co_return result;
  }
  std::optional<Json> options = sdDecodeAnswer(*response.data);
  if (!options || !options->is_object()) {
    result.setFailReason(QStringLiteral("the WebUI options are not a JSON object"));
    co_return result;
  }
  const StableDiffusionAdvanceCfg* advance = _config->advance(aiOperateKeyName(key));
  const StableDiffusionModel* target = nullptr;
  if (advance) {
    for (const StableDiffusionModel& model : _config->stable_diffusion.modelList) {
      if (model.model_name == advance->model) {
        target = &model;
        break;
      }
    }
  }
  if (!target) {
    result.setNullDataFail();
    co_return result;
  }
  (*options)["sd_model_checkpoint"] = target->title.toStdString();
  (*options)["sd_checkpoint_hash"] = target->sha256.toStdString();
  auto write = sdPost(host() + kSdOptionsPath, std::move(*options));
  write->sendTimeoutMs = kOptionsSwitchConnectMs;
  write->receiveTimeoutMs = kOptionsSwitchReceiveMs;
  // Loading a checkpoint takes minutes before the answer starts; the call is still bounded as a whole.
  write->totalTimeoutMs = kOptionsSwitchConnectMs + kOptionsSwitchReceiveMs;
  const auto answer = co_await NetX::send<Json>(write, sdQuiet());
  if (answer.code == 200) {
    result.setSuccess();
  } else {
    result.setNullDataFail();
  }
  co_return result;
}

std::optional<QStringList> StableDiffusionEngine::keptKeys(AIOperateKey key) {
  switch (key) {
    case AIOperateKey::text_to_pic:
      return QStringList{"ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
    case AIOperateKey::repaint:
      return QStringList{"img", "mask", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
    case AIOperateKey::similarity_graph:
      return QStringList{"img", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
    case AIOperateKey::expand_pic:
      return QStringList{"img",         "mask", "ai",       "w", "h", "prompt", "negative_prompt",
                         "resize_mode", "img1", "img1_mask"};
    case AIOperateKey::line_draft_coloring:
      return QStringList{"img", "ai", "w", "h", "prompt", "negative_prompt", "resize_mode"};
    case AIOperateKey::non_destructive:
      return QStringList{"img", "ai", "upscaling_resize", "upscaler_1", "resize_mode"};
    case AIOperateKey::art_fusion:
      return QStringList{
          "w",          "h",           "img",         "ai",     "prompt", "negative_prompt", "upscaling_resize",
          "upscaler_1", "threshold_a", "threshold_b", "module", "model",  "weight",          "img1"};
    case AIOperateKey::ai_matting:
      break;
  }
  return std::nullopt;
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::aiFunc(AIOperateKey key, Json params, CancelToken cancelToken) {
  this->cancelToken = std::move(cancelToken);
  const std::optional<QStringList> keys = keptKeys(key);
  if (!keys) co_return AIJsonResult{};
  Json map = Json::object();
  if (params.is_object()) {
    for (const QString& name : *keys) {
      const auto it = params.find(name.toStdString());
      if (it != params.end()) map[name.toStdString()] = *it;
    }
  }
  const QString operation = aiOperateKeyName(key);
  switch (key) {
    case AIOperateKey::text_to_pic:
      co_return co_await txt2img(std::move(map), operation);
    case AIOperateKey::repaint:
    case AIOperateKey::similarity_graph:
      co_return co_await inpaint(std::move(map), operation);
    case AIOperateKey::expand_pic:
      co_return co_await expand(std::move(map), operation);
    case AIOperateKey::line_draft_coloring:
      co_return co_await draftColoring(std::move(map), operation);
    case AIOperateKey::non_destructive:
      co_return co_await upscale(std::move(map), operation);
    case AIOperateKey::art_fusion:
      co_return co_await artFusion(std::move(map), operation);
    case AIOperateKey::ai_matting:
      break;
  }
  co_return AIJsonResult{};
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::aiProgress(Json) { co_return AIJsonResult{}; }

QCoro::Task<AIJsonResult> StableDiffusionEngine::generate(QString path, Json body, const char* pictureKey,
                                                          QString resultPath, int maxSide) {
  auto request = sdPost(host() + path, std::move(body));
  request->headers = Json{{"Content-Type", "application/json; charset=utf-8"}, {"accept", "application/json"}};
  request->contentType = QStringLiteral("application/json; charset=utf-8");
  request->receiveTimeoutMs = generationTimeoutMs();
  // The answer carries the pictures as base64 text: tens of megabytes for a large upscale, which the
  // network log would copy whole. It comes as bytes, to be parsed and decoded in a worker.
  request->maxRawAnswerBytes = maxAnswerBytes;
  request->minAnswerBytesPerSecond = minAnswerBytesPerSecond;
  request->answerRateGraceMs = answerRateGraceMs;
  request->isLogResponse = false;
  request->cancelToken = cancelToken;
  // Nothing of the engine is touched once the request is out: it may go while the WebUI works.
  const CancelToken token = cancelToken;
  auto response = co_await NetX::send<QByteArray>(request, sdQuiet());
  auto storing = sdStorePicture(std::move(response), pictureKey, std::move(resultPath), maxSide, token);
  co_return co_await std::move(storing);
}

QCoro::Task<std::optional<Json>> StableDiffusionEngine::fetchControlNetModels(AIJsonResult& failure) {
  auto request = sdGet(host() + kSdControlNetModelsPath);
  request->isLogResponse = false;
  const auto response = co_await NetX::send<Json>(request, sdQuiet());
  const std::optional<Json> answer = response.data ? sdDecodeAnswer(*response.data) : std::nullopt;
  // The extension answered but holds nothing: the user has to install a model, not the extension.
  if (answer && answer->is_null()) {
    failure.setNoControlNetModelFail();
    co_return std::nullopt;
  }
  // An answer that is not an object means no usable extension answered there.
  if (!answer || !answer->is_object()) {
    failure.setNoControlNetFail();
    co_return std::nullopt;
  }
  const auto list = answer->find("model_list");
  if (list == answer->end() || !list->is_array() || list->empty()) {
    failure.setNoControlNetModelFail();
    co_return std::nullopt;
  }
  co_return Json(*list);
}

namespace {
std::optional<QString> sdPickModel(const Json& models, const QStringList& needles) {
  for (const Json& entry : models) {
    const QString name = safe_convert::toString(entry);
    for (const QString& needle : needles) {
      if (name.contains(needle)) return name;
    }
  }
  return std::nullopt;
}
}  // namespace

QCoro::Task<AIJsonResult> StableDiffusionEngine::txt2img(Json map, QString operation) {
  const base::LifetimeGuard alive = _lifetime.guard();
  co_await loadConfig(true);
  sdRequireAlive(alive);
  const QString resultPath = sdResultPath(map);
  const SdSampling sampling = SdSampling::from(advanceOf(operation));
  Json body = SdRequestBodies::txt2img(map, sampling, Json::object());
  if (sdIsNonEmptyText(sdMapValue(map, "mask"))) body["mask"] = sdFileBase64(map, "mask");
  body["init_images"] = Json::array();
  if (sdIsNonEmptyText(sdMapValue(map, "img"))) body["init_images"].push_back(sdFileBase64(map, "img"));
  auto generating =
      generate(QStringLiteral("/sdapi/v1/txt2img"), std::move(body), "images", resultPath, sdMaxResultSide(map));
  co_return co_await std::move(generating);
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::inpaint(Json map, QString operation) {
  const base::LifetimeGuard alive = _lifetime.guard();
  co_await loadConfig(true);
  sdRequireAlive(alive);
  const QString resultPath = sdResultPath(map);
  const StableDiffusionAdvanceCfg& advance = advanceOf(operation);
  const std::string init = sdFileBase64(map, "img");
  std::optional<std::string> mask;
  if (map.contains("mask")) mask = sdFileBase64(map, "mask");
  Json body = SdRequestBodies::img2img(map, SdSampling::from(advance), advance.pic_diff, init, mask);
  auto generating =
      generate(QStringLiteral("/sdapi/v1/img2img"), std::move(body), "images", resultPath, sdMaxResultSide(map));
  co_return co_await std::move(generating);
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::expand(Json map, QString operation) {
  const base::LifetimeGuard alive = _lifetime.guard();
  co_await loadConfig(true);
  sdRequireAlive(alive);
  const std::string extension = sdFileBase64(map, "img1");
  const std::string extensionMask = sdFileBase64(map, "img1_mask");
  const std::string picture = sdFileBase64(map, "img");
  const QString resultPath = sdResultPath(map);
  Json units = Json::array(
      {SdRequestBodies::expandInpaintUnit(extension, extensionMask), SdRequestBodies::expandReferenceUnit(picture)});
  Json body = SdRequestBodies::txt2img(map, SdSampling::from(advanceOf(operation)),
                                       SdRequestBodies::controlNetScripts(std::move(units)));
  sdDebugInTestService(QString(), map);
  sdDebugInTestService(QString(), body);
  auto generating =
      generate(QStringLiteral("/sdapi/v1/txt2img"), std::move(body), "images", resultPath, sdMaxResultSide(map));
  co_return co_await std::move(generating);
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::draftColoring(Json map, QString operation) {
  const base::LifetimeGuard alive = _lifetime.guard();
  co_await loadConfig(true);
  sdRequireAlive(alive);
  const QString resultPath = sdResultPath(map);
  AIJsonResult failure;
  const std::optional<Json> models = co_await fetchControlNetModels(failure);
  sdRequireAlive(alive);
  if (!models) co_return failure;
  const std::optional<QString> model = sdPickModel(*models, {QStringLiteral("canny"), QStringLiteral("Canny")});
  if (!model) {
    failure.setNoControlNetModelFail();
    co_return failure;
  }
  Json units = Json::array({SdRequestBodies::cannyUnit(sdFileBase64(map, "img"), *model)});
  Json body = SdRequestBodies::txt2img(map, SdSampling::from(advanceOf(operation)),
                                       SdRequestBodies::controlNetScripts(std::move(units)));
  if (sdIsNonEmptyText(sdMapValue(map, "mask"))) body["mask"] = sdFileBase64(map, "mask");
  body["init_images"] = Json::array();
  if (sdIsNonEmptyText(sdMapValue(map, "img"))) body["init_images"].push_back(sdFileBase64(map, "img"));
  auto generating =
      generate(QStringLiteral("/sdapi/v1/txt2img"), std::move(body), "images", resultPath, sdMaxResultSide(map));
  co_return co_await std::move(generating);
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::upscale(Json map, QString) {
  const base::LifetimeGuard alive = _lifetime.guard();
  co_await loadConfig(true);
  sdRequireAlive(alive);
  const QString resultPath = sdResultPath(map);
  Json body = SdRequestBodies::upscale(map, sdFileBase64(map, "img"));
  auto generating = generate(QStringLiteral("/sdapi/v1/extra-single-image"), std::move(body), "image", resultPath,
                             sdMaxResultSide(map));
  co_return co_await std::move(generating);
}

QCoro::Task<std::optional<QByteArray>> StableDiffusionEngine::styleImage(Json source, AIJsonResult& failure) {
  if (!source.is_string()) throw StableDiffusionInputError("the style picture \"img1\" is not a path or address");
  const QString where = base::toQString(source);
  if (!where.startsWith(QLatin1String("http"))) {
    QFile file(where);
    if (!file.open(QIODevice::ReadOnly)) {
      throw StableDiffusionInputError("cannot read the style picture: " + file.errorString().toStdString());
    }
    co_return file.readAll();
  }
  // A picture download, not a generation: the default time-outs end a stalled host long before the
  // generation's half hour would, and the generation's token still lets the user cancel.
  auto request = sdGet(where);
  request->contentType = QStringLiteral("application/octet-stream");
  request->isLogResponse = false;
  request->isPublicFile = true;
  request->cancelToken = cancelToken;
  const auto response = co_await NetX::send<QByteArray>(request, sdQuiet());
  if (!response.data) {
    failure.setNoAnswer(response.code == NetX::kInterruptCode);
    co_return std::nullopt;
  }
  co_return QByteArray(*response.data);
}

QCoro::Task<AIJsonResult> StableDiffusionEngine::artFusion(Json map, QString operation) {
  const base::LifetimeGuard alive = _lifetime.guard();
  co_await loadConfig(true);
  sdRequireAlive(alive);
  const QString resultPath = sdResultPath(map);
  AIJsonResult failure;
  const std::optional<Json> models = co_await fetchControlNetModels(failure);
  sdRequireAlive(alive);
  if (!models) co_return failure;
  sdDebugInTestService(QStringLiteral("引擎config数据 "), map);
  const Json module = sdMapValue(map, "module");
  if (!module.is_string()) throw StableDiffusionInputError("the ControlNet module of style fusion is not a text");
  const QString moduleWord = base::toQString(module).section(QLatin1Char('_'), 0, 0);
  const std::optional<QString> model = sdPickModel(*models, {moduleWord});
  if (!model) {
    failure.setNoControlNetModelFail();
    co_return failure;
  }
  const std::optional<QByteArray> style = co_await styleImage(sdMapValue(map, "img1"), failure);
  sdRequireAlive(alive);
  if (!style) co_return failure;
  Json units = Json::array(
      {SdRequestBodies::styleUnit(style->toBase64().toStdString(), sdMapValue(map, "weight")),
       SdRequestBodies::contentUnit(sdFileBase64(map, "img"), module, *model, sdMapValue(map, "threshold_b"))});
  Json body = SdRequestBodies::txt2img(map, SdSampling::from(advanceOf(operation)),
                                       SdRequestBodies::controlNetScripts(std::move(units)));
  if (sdIsNonEmptyText(sdMapValue(map, "mask"))) body["mask"] = sdFileBase64(map, "mask");
  sdDebugInTestService(QStringLiteral("图片构建完成 "), body);
  LogX::d(QStringLiteral("额外配置 weight:") + base::dartNumText(sdMapValue(map, "weight")));
  LogX::d(QStringLiteral("额外配置 prompt:") + safe_convert::toString(sdMapValue(map, "prompt")));
  auto generating =
      generate(QStringLiteral("/sdapi/v1/txt2img"), std::move(body), "images", resultPath, sdMaxResultSide(map));
  co_return co_await std::move(generating);
}

}  // namespace ai_engine
