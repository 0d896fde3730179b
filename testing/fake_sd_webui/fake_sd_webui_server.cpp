#include "testing/fake_sd_webui/fake_sd_webui_server.h"

#include <cmath>

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include "testing/fake_sd_webui/body_check.h"
#include "testing/fake_sd_webui/generation_rules.h"
#include "testing/fake_sd_webui/picture_codec.h"
#include "testing/fake_sd_webui/webui_error.h"

namespace fake_sd_webui {
namespace {

// A fake has no GPU to run out of; these keep a runaway request from eating the test machine.
constexpr int kMaxSide = 16384;
constexpr int kMaxPictures = 16;

const QString kSdModels = QStringLiteral("/sdapi/v1/sd-models");
const QString kOptions = QStringLiteral("/sdapi/v1/options");
const QString kTxt2Img = QStringLiteral("/sdapi/v1/txt2img");
const QString kImg2Img = QStringLiteral("/sdapi/v1/img2img");
const QString kExtras = QStringLiteral("/sdapi/v1/extra-single-image");

QString sdsrvText(const Json& body, const char* key, const QString& fallback = QString()) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return fallback;
  return QString::fromStdString(it->get<std::string>());
}

qint64 sdsrvInt(const Json& body, const char* key, qint64 fallback) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return fallback;
  return it->get<qint64>();
}

double sdsrvReal(const Json& body, const char* key, double fallback) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

bool sdsrvFlag(const Json& body, const char* key, bool fallback) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

fake_http::FakeReply sdsrvJsonReply(const Json& body, int status) {
  const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return fake_http::FakeReply::text(QByteArray::fromStdString(text), status, "application/json");
}

// The body as FastAPI reads it: JSON when the content type says so or says nothing, otherwise
// raw bytes that no model accepts.
Json sdsrvParseBody(const fake_http::RecordedRequest& request) {
  const QByteArray contentType = request.header("Content-Type").trimmed().toLower();
  const QByteArray mime = contentType.split(';').first().trimmed();
  const bool isJson = contentType.isEmpty() || mime == "application/json" ||
                      (mime.startsWith("application/") && mime.endsWith("+json"));
  if (request.body.isEmpty()) {
    throw WebUiError::validation(
        Json::array({{{"loc", {"body"}}, {"msg", "field required"}, {"type", "value_error.missing"}}}));
  }
  if (!isJson) {
    throw WebUiError::validation(
        Json::array({{{"loc", {"body"}}, {"msg", "value is not a valid dict"}, {"type", "type_error.dict"}}}));
  }
  try {
    return Json::parse(request.body.constBegin(), request.body.constEnd());
  } catch (const Json::parse_error& e) {
    const auto position = static_cast<qint64>(e.byte > 0 ? e.byte - 1 : 0);
    throw WebUiError::validation(Json::array(
        {{{"loc", {"body", position}},
          {"msg",
           QStringLiteral("Expecting value: line 1 column %1 (char %2)").arg(position + 1).arg(position).toStdString()},
          {"type", "value_error.jsondecode"}}}));
  }
}

Json sdsrvParseObject(const fake_http::RecordedRequest& request) {
  Json body = sdsrvParseBody(request);
  if (!body.is_object()) {
    throw WebUiError::validation(
        Json::array({{{"loc", {"body"}}, {"msg", "value is not a valid dict"}, {"type", "type_error.dict"}}}));
  }
  return body;
}

// Only the fields the request model knows come back as "parameters".
Json sdsrvKnownFields(const Json& body, const std::vector<FieldRule>& rules) {
  Json known = Json::object();
  for (const auto& rule : rules) {
    const auto it = body.find(rule.name);
    if (it != body.end()) known[rule.name] = *it;
  }
  return known;
}

QImage sdsrvGrid(const std::vector<QColor>& colours, int width, int height) {
  const int count = static_cast<int>(colours.size());
  const int columns = static_cast<int>(std::ceil(std::sqrt(double(count))));
  const int rows = (count + columns - 1) / columns;
  QImage grid(width * columns, height * rows, QImage::Format_RGB32);
  grid.fill(Qt::black);
  QPainter painter(&grid);
  for (int i = 0; i < count; ++i)
    painter.fillRect((i % columns) * width, (i / columns) * height, width, height, colours[i]);
  return grid;
}

}  // namespace

FakeSdWebUiServer::FakeSdWebUiServer() {
  setModels(
      {QStringLiteral("sd15-base.safetensors [6ce0161689]"), QStringLiteral("dreamshaper_8.safetensors [879db523c3]")});
  controlNetModels_ = {
      QStringLiteral("control_v11p_sd15_canny [d14c016b]"), QStringLiteral("control_v11p_sd15_inpaint [ebff9138]"),
      QStringLiteral("control_v11p_sd15_softedge [a8575a2a]"), QStringLiteral("control_v11f1p_sd15_depth [cfd03158]"),
      QStringLiteral("ip-adapter-plus_sd15 [c817b455]")};
  options_ = Json{{"samples_save", true},
                  {"samples_format", "png"},
                  {"save_images_add_number", true},
                  {"grid_save", true},
                  {"return_grid", true},
                  {"enable_pnginfo", true},
                  {"sd_model_checkpoint", nullptr},
                  {"sd_checkpoint_hash", nullptr},
                  {"sd_checkpoint_cache", 0},
                  {"sd_vae", "Automatic"},
                  {"CLIP_stop_at_last_layers", 1},
                  {"eta_noise_seed_delta", 0},
                  {"face_restoration_model", "CodeFormer"},
                  {"code_former_weight", 0.5},
                  {"live_previews_enable", true},
                  {"show_progressbar", true},
                  {"api_enable_requests", true},
                  {"api_forbid_local_requests", true},
                  {"control_net_no_detectmap", false}};
  http_.route("*", "*", [this](const fake_http::RecordedRequest& request) { return answer(request); });
}

bool FakeSdWebUiServer::start(quint16 port) {
  try {
    http_.start(port);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QString FakeSdWebUiServer::baseUrl() const { return http_.url(); }

void FakeSdWebUiServer::setModels(const QStringList& titles) {
  checkpoints_.setTitles(titles);
  if (!checkpoints_.find(current_)) current_ = titles.isEmpty() ? QString() : checkpoints_.all().front().title;
}

void FakeSdWebUiServer::setFault(const QString& path, Fault fault, int delayMs, int times) {
  if (fault == Fault::None) {
    faults_.erase(path);
    return;
  }
  faults_[path] = FaultSetting{fault, delayMs, times};
}

fake_http::FakeReply FakeSdWebUiServer::answer(const fake_http::RecordedRequest& request) {
  const QString method = QString::fromLatin1(request.method);
  Recorded record{method, request.path, request.body, 0, request.query.toString(QUrl::FullyEncoded)};

  FaultSetting fault;
  auto it = faults_.find(request.path);
  if (it == faults_.end()) it = faults_.find(QString());
  if (it != faults_.end()) {
    fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  }

  fake_http::FakeReply reply;
  if (fault.fault == Fault::None || fault.fault == Fault::Delay) {
    try {
      reply = sdsrvJsonReply(dispatch(method, request.path, request), 200);
    } catch (const WebUiError& error) {
      reply = sdsrvJsonReply(error.body, error.status);
    } catch (const std::exception& e) {
      reply = sdsrvJsonReply(WebUiError::crash(QStringLiteral("Exception"), QString::fromUtf8(e.what())).body, 500);
    }
  } else {
    reply = faultReply(fault.fault, request.path);
  }
  reply.after(fault.delayMs);
  if (reply.kind == fake_http::FakeReply::Kind::respond) record.status = reply.status;
  recorded_.push_back(record);
  return reply;
}

fake_http::FakeReply FakeSdWebUiServer::faultReply(Fault fault, const QString& path) const {
  switch (fault) {
    case Fault::Stall:
      return fake_http::FakeReply::stall();
    case Fault::Fail500:
      return sdsrvJsonReply(
          WebUiError::crash(QStringLiteral("OutOfMemoryError"), QStringLiteral("CUDA out of memory.")).body, 500);
    case Fault::HugeImage: {
      // A few MB of PNG that claims 900 megapixels.
      const std::string huge = PictureCodec::png(30000, 30000, Qt::darkMagenta);
      if (path == kTxt2Img || path == kImg2Img) {
        return sdsrvJsonReply(Json{{"images", {huge}}, {"parameters", Json::object()}, {"info", "{}"}}, 200);
      }
      if (path == kExtras) return sdsrvJsonReply(Json{{"html_info", ""}, {"image", huge}}, 200);
      return fake_http::FakeReply::text("<html><body>Bad Gateway</body></html>", 200, "text/html");
    }
    case Fault::BadImage:
      if (path == kTxt2Img || path == kImg2Img) {
        return sdsrvJsonReply(Json{{"images", {"%%not*base64%%"}}, {"parameters", Json::object()}, {"info", "{}"}},
                              200);
      }
      if (path == kExtras) return sdsrvJsonReply(Json{{"html_info", ""}, {"image", "%%not*base64%%"}}, 200);
      [[fallthrough]];
    case Fault::Garbage:
    default:
      return fake_http::FakeReply::text("<html><body>Bad Gateway</body></html>", 200, "text/html");
  }
}

Json FakeSdWebUiServer::dispatch(const QString& method, const QString& path,
                                 const fake_http::RecordedRequest& request) {
  using Handler = std::function<Json()>;
  std::map<QString, Handler> handlers;
  if (path == kSdModels) {
    handlers["GET"] = [this] {
      Json list = Json::array();
      for (const auto& checkpoint : checkpoints_.all()) list.push_back(checkpoint.toJson());
      return list;
    };
  } else if (path == kOptions) {
    handlers["GET"] = [this] { return options(); };
    handlers["POST"] = [this, &request] { return setOptions(request); };
  } else if (path == kTxt2Img) {
    handlers["POST"] = [this, &request] { return generate(request, false); };
  } else if (path == kImg2Img) {
    handlers["POST"] = [this, &request] { return generate(request, true); };
  } else if (path == kExtras) {
    handlers["POST"] = [this, &request] { return extraSingleImage(request); };
  } else if (path == QLatin1String("/sdapi/v1/samplers")) {
    handlers["GET"] = [] {
      Json list = Json::array();
      for (const auto& sampler : samplerNames()) {
        Json aliases = Json::array();
        for (const auto& alias : sampler.aliases) aliases.push_back(alias.toStdString());
        list.push_back(Json{{"name", sampler.name.toStdString()}, {"aliases", aliases}, {"options", Json::object()}});
      }
      return list;
    };
  } else if (path == QLatin1String("/sdapi/v1/upscalers")) {
    handlers["GET"] = [] {
      Json list = Json::array();
      for (const auto& name : upscalerNames()) {
        list.push_back(Json{{"name", name.toStdString()},
                            {"model_name", name == QLatin1String("None") ? Json(nullptr) : Json(name.toStdString())},
                            {"model_path", nullptr},
                            {"model_url", nullptr},
                            {"scale", 4}});
      }
      return list;
    };
  } else if (path == QLatin1String("/sdapi/v1/progress")) {
    handlers["GET"] = [this] { return progress(); };
  } else if (path == QLatin1String("/sdapi/v1/interrupt") || path == QLatin1String("/sdapi/v1/skip")) {
    handlers["POST"] = [] { return Json::object(); };
  } else if (path == QLatin1String("/sdapi/v1/refresh-checkpoints")) {
    handlers["POST"] = [] { return Json(nullptr); };
  } else if (controlNet_ && path == QLatin1String("/controlnet/model_list")) {
    handlers["GET"] = [this] {
      Json list = Json::array();
      for (const auto& name : controlNetModels_) list.push_back(name.toStdString());
      return Json{{"model_list", list}};
    };
  } else if (controlNet_ && path == QLatin1String("/controlnet/module_list")) {
    handlers["GET"] = [] {
      Json list = Json::array();
      for (const auto& name : controlNetModules()) list.push_back(name.toStdString());
      return Json{{"module_list", list}, {"module_detail", Json::object()}};
    };
  }
  if (handlers.empty()) throw WebUiError(404, Json{{"detail", "Not Found"}});
  const auto handler = handlers.find(method);
  if (handler == handlers.end()) throw WebUiError(405, Json{{"detail", "Method Not Allowed"}});
  return handler->second();
}

Json FakeSdWebUiServer::options() const {
  Json all = options_;
  const auto checkpoint = checkpoints_.find(current_);
  all["sd_model_checkpoint"] = current_.isEmpty() ? Json(nullptr) : Json(current_.toStdString());
  all["sd_checkpoint_hash"] =
      checkpoint && !checkpoint->sha256.isEmpty() ? Json(checkpoint->sha256.toStdString()) : Json(nullptr);
  return all;
}

Json FakeSdWebUiServer::setOptions(const fake_http::RecordedRequest& request) {
  const Json body = sdsrvParseObject(request);
  std::optional<Checkpoint> checkpoint;
  if (const auto it = body.find("sd_model_checkpoint"); it != body.end() && !it->is_null()) {
    if (it->is_string()) checkpoint = checkpoints_.find(QString::fromStdString(it->get<std::string>()));
    if (!checkpoint) {
      const QString shown = it->is_string() ? QStringLiteral("'%1'").arg(QString::fromStdString(it->get<std::string>()))
                                            : QString::fromStdString(it->dump());
      throw WebUiError::crash(QStringLiteral("RuntimeError"), QStringLiteral("model %1 not found").arg(shown));
    }
  }
  for (const auto& [key, value] : body.items()) options_[key] = value;
  // Loading a checkpoint rewrites its option to the checkpoint's title, whichever alias named it.
  if (checkpoint) current_ = checkpoint->title;
  return nullptr;
}

Json FakeSdWebUiServer::progress() const {
  return Json{{"progress", 0.0},
              {"eta_relative", 0.0},
              {"state",
               {{"skipped", false},
                {"interrupted", false},
                {"stopping_generation", false},
                {"job", ""},
                {"job_count", 0},
                {"job_timestamp", "0"},
                {"job_no", 0},
                {"sampling_step", 0},
                {"sampling_steps", 0}}},
              {"current_image", nullptr},
              {"textinfo", nullptr},
              {"current_task", nullptr}};
}

void FakeSdWebUiServer::checkScriptName(const Json& body, bool img2img) const {
  const QString name = sdsrvText(body, "script_name");
  if (name.isEmpty()) return;
  if (!selectableScripts(img2img).contains(name.toLower())) {
    throw WebUiError::http(422, QStringLiteral("Script '%1' not found").arg(name));
  }
}

void FakeSdWebUiServer::checkSampler(const Json& body) const {
  QString sampler = sdsrvText(body, "sampler_name");
  if (sampler.isEmpty()) sampler = sdsrvText(body, "sampler_index", QStringLiteral("Euler"));
  if (sampler.isEmpty()) sampler = QStringLiteral("Euler");
  if (!isKnownSampler(sampler)) throw WebUiError::http(400, QStringLiteral("Sampler not found"));
}

int FakeSdWebUiServer::runAlwaysOnScripts(Json& body, bool img2img) {
  const auto scripts = body.find("alwayson_scripts");
  if (scripts == body.end() || scripts->is_null()) return 0;
  int maps = 0;
  for (const auto& [key, value] : scripts->items()) {
    const QString name = QString::fromStdString(key);
    const bool isControlNet = controlNet_ && name.toLower() == QLatin1String("controlnet");
    if (!isControlNet && !builtinAlwaysOnScripts().contains(name.toLower())) {
      throw WebUiError::http(422, QStringLiteral("Script '%1' not found").arg(name));
    }
    if (!isControlNet || !value.is_object()) continue;
    const auto args = value.find("args");
    if (args == value.end()) continue;
    if (!args->is_array()) {
      throw WebUiError::crash(QStringLiteral("TypeError"), QStringLiteral("script args must be a list"));
    }
    maps += runControlNetUnits(*args, img2img);
  }
  return maps;
}

int FakeSdWebUiServer::runControlNetUnits(const Json& args, bool img2img) {
  static const QStringList kResizeModes{"Just Resize", "Crop and Resize", "Resize and Fill"};
  static const QStringList kControlModes{"Balanced", "My prompt is more important", "ControlNet is more important"};
  const Json unitsLoc = Json::array({"body", "alwayson_scripts", "controlnet", "args"});

  // Types first, over every enabled unit, so one answer lists all type errors as pydantic does.
  BodyCheck check;
  std::vector<Json> enabled;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Json loc = BodyCheck::at(unitsLoc, i);
    Json unit = args[i];
    if (!unit.is_object()) {
      check.add(loc, "value is not a valid dict", "type_error.dict");
      continue;
    }
    Json flag = unit.value("enabled", Json(false));
    if (!check.value(flag, FieldRule{"enabled", FieldType::Bool}, BodyCheck::at(loc, "enabled"))) continue;
    if (!flag.is_boolean() || !flag.get<bool>()) continue;
    check.fields(unit, controlNetUnitRules(), loc);
    // The unit model's "model" is a plain text defaulting to "None"; the extension's pydantic
    // model refuses an explicit null.
    if (unit.contains("model") && unit["model"].is_null())
      check.add(BodyCheck::at(loc, "model"), "none is not an allowed value", "type_error.none.not_allowed");
    if (unit.contains("resize_mode"))
      check.textChoice(unit["resize_mode"], kResizeModes, BodyCheck::at(loc, "resize_mode"));
    if (unit.contains("control_mode")) {
      check.textChoice(unit["control_mode"], kControlModes, BodyCheck::at(loc, "control_mode"));
    }
    enabled.push_back(std::move(unit));
  }
  check.throwIfFailed();

  int maps = 0;
  for (const auto& unit : enabled) {
    const QString module = sdsrvText(unit, "module", QStringLiteral("none"));
    const QString model = sdsrvText(unit, "model", QStringLiteral("None"));
    const bool modelless = module.startsWith(QLatin1String("reference"));
    if (model.isEmpty() || model == QLatin1String("None")) {
      if (!modelless) {
        throw WebUiError::crash(QStringLiteral("RuntimeError"),
                                QStringLiteral("You have not selected any ControlNet Model."));
      }
    } else if (!knowsControlNetModel(model)) {
      throw WebUiError::crash(QStringLiteral("RuntimeError"), QStringLiteral("model not found: %1").arg(model));
    }
    // "input_image" is the older name of "image"; both still arrive from clients.
    Json image = unit.contains("image") ? unit["image"] : unit.value("input_image", Json(nullptr));
    if (image.is_object()) image = image.value("image", Json(nullptr));
    if (image.is_null() || (image.is_string() && image.get<std::string>().empty())) {
      if (!img2img) {
        throw WebUiError::crash(QStringLiteral("ValueError"),
                                QStringLiteral("ControlNet is enabled but no input image is given"));
      }
    } else {
      PictureCodec::decode(image);
    }
    const Json mask = unit.contains("mask_image") ? unit["mask_image"] : unit.value("mask", Json(nullptr));
    if (mask.is_string() && !mask.get<std::string>().empty()) PictureCodec::decode(mask);
    if (module != QLatin1String("none")) ++maps;
  }
  return maps;
}

bool FakeSdWebUiServer::knowsControlNetModel(const QString& model) const {
  // ControlNet falls back to the shortest installed name containing the requested one.
  const QString wanted = model.toLower();
  for (const auto& name : controlNetModels_) {
    if (name == model) return true;
    const QString bare = name.section(QStringLiteral(" ["), 0, 0).toLower();
    if (bare.contains(wanted)) return true;
  }
  return false;
}

Json FakeSdWebUiServer::generate(const fake_http::RecordedRequest& request, bool img2img) {
  Json body = sdsrvParseObject(request);
  const auto& rules = img2img ? img2imgRules() : txt2imgRules();
  BodyCheck check;
  check.fields(body, rules, Json::array({"body"}));
  check.throwIfFailed();

  if (img2img) {
    const auto images = body.find("init_images");
    if (images == body.end() || images->is_null()) throw WebUiError::http(404, QStringLiteral("Init image not found"));
    const QString mask = sdsrvText(body, "mask");
    if (!mask.isEmpty()) PictureCodec::decode(body["mask"]);
  }
  checkScriptName(body, img2img);
  checkSampler(body);
  const int maps = runAlwaysOnScripts(body, img2img);
  if (img2img) {
    const Json& images = body["init_images"];
    if (images.empty())
      throw WebUiError::crash(QStringLiteral("IndexError"), QStringLiteral("list index out of range"));
    for (const auto& image : images) PictureCodec::decode(image);
  }

  const qint64 width = sdsrvInt(body, "width", 512);
  const qint64 height = sdsrvInt(body, "height", 512);
  const qint64 batch = sdsrvInt(body, "batch_size", 1);
  const qint64 iterations = sdsrvInt(body, "n_iter", 1);
  if (width < 8 || height < 8 || width > kMaxSide || height > kMaxSide || batch < 1 || iterations < 1 ||
      batch * iterations + maps > kMaxPictures) {
    throw WebUiError::crash(QStringLiteral("OutOfMemoryError"), QStringLiteral("CUDA out of memory."));
  }

  qint64 seed = sdsrvInt(body, "seed", -1);
  if (seed == -1) seed = nextSeed_++;
  const int count = static_cast<int>(batch * iterations);
  std::vector<QColor> colours;
  Json seeds = Json::array();
  Json prompts = Json::array();
  for (int i = 0; i < count; ++i) {
    colours.push_back(PictureCodec::colourFor(seed + i));
    seeds.push_back(seed + i);
    prompts.push_back(sdsrvText(body, "prompt").toStdString());
  }

  const bool withGrid = count > 1 && !sdsrvFlag(body, "do_not_save_grid", false) && options_.value("return_grid", true);
  Json images = Json::array();
  if (sdsrvFlag(body, "send_images", true)) {
    if (withGrid) images.push_back(PictureCodec::png(sdsrvGrid(colours, int(width), int(height))));
    for (const auto& colour : colours) images.push_back(PictureCodec::png(int(width), int(height), colour));
    // ControlNet appends each unit's detected map after the generated pictures.
    for (int i = 0; i < maps; ++i) images.push_back(PictureCodec::png(int(width), int(height), Qt::white));
  }

  Json parameters = sdsrvKnownFields(body, rules);
  if (img2img && !sdsrvFlag(body, "include_init_images", false)) {
    parameters["init_images"] = nullptr;
    parameters["mask"] = nullptr;
  }
  const auto checkpoint = checkpoints_.find(current_);
  const Json info{{"prompt", sdsrvText(body, "prompt").toStdString()},
                  {"all_prompts", prompts},
                  {"negative_prompt", sdsrvText(body, "negative_prompt").toStdString()},
                  {"seed", seed},
                  {"all_seeds", seeds},
                  {"subseed", sdsrvInt(body, "subseed", -1)},
                  {"width", width},
                  {"height", height},
                  {"sampler_name", sdsrvText(body, "sampler_name", QStringLiteral("Euler")).toStdString()},
                  {"cfg_scale", sdsrvReal(body, "cfg_scale", 7.0)},
                  {"steps", sdsrvInt(body, "steps", 50)},
                  {"batch_size", batch},
                  {"restore_faces", sdsrvFlag(body, "restore_faces", false)},
                  {"sd_model_name", checkpoint ? checkpoint->modelName.toStdString() : ""},
                  {"sd_model_hash", checkpoint ? checkpoint->sha256.left(10).toStdString() : ""},
                  {"denoising_strength", sdsrvReal(body, "denoising_strength", img2img ? 0.75 : 0.0)},
                  {"extra_generation_params", Json::object()},
                  {"index_of_first_image", withGrid ? 1 : 0},
                  {"job_timestamp", QDateTime::currentDateTime().toString("yyyyMMddHHmmss").toStdString()},
                  {"clip_skip", 1},
                  {"is_using_inpainting_conditioning", false},
                  {"version", "fake"}};
  return Json{{"images", images}, {"parameters", parameters}, {"info", info.dump()}};
}

Json FakeSdWebUiServer::extraSingleImage(const fake_http::RecordedRequest& request) {
  Json body = sdsrvParseObject(request);
  BodyCheck check;
  check.fields(body, extrasRules(), Json::array({"body"}));
  // resize_mode is Literal[0, 1]: no coercion from text.
  if (const auto mode = body.find("resize_mode"); mode != body.end()) {
    const bool permitted = mode->is_number() && (mode->get<double>() == 0 || mode->get<double>() == 1);
    if (mode->is_null()) {
      check.add({"body", "resize_mode"}, "none is not an allowed value", "type_error.none.not_allowed");
    } else if (!permitted) {
      check.add({"body", "resize_mode"}, "unexpected value; permitted: 0, 1", "value_error.const",
                Json{{"given", *mode}, {"permitted", {0, 1}}});
    }
  }
  check.throwIfFailed();

  const QImage source = PictureCodec::decode(body.value("image", Json("")));
  const QString upscaler = sdsrvText(body, "upscaler_1", QStringLiteral("None"));
  if (!upscalerNames().contains(upscaler)) {
    throw WebUiError::crash(QStringLiteral("AssertionError"),
                            QStringLiteral("could not find upscaler named %1").arg(upscaler));
  }
  if (sdsrvReal(body, "extras_upscaler_2_visibility", 0) > 0) {
    const QString second = sdsrvText(body, "upscaler_2", QStringLiteral("None"));
    if (!upscalerNames().contains(second)) {
      throw WebUiError::crash(QStringLiteral("AssertionError"),
                              QStringLiteral("could not find upscaler named %1").arg(second));
    }
  }

  qint64 width = source.width();
  qint64 height = source.height();
  const double factor = sdsrvReal(body, "upscaling_resize", 2.0);
  if (upscaler != QLatin1String("None")) {
    if (sdsrvInt(body, "resize_mode", 0) == 1) {
      width = sdsrvInt(body, "upscaling_resize_w", 512);
      height = sdsrvInt(body, "upscaling_resize_h", 512);
    } else {
      width = std::llround(width * factor);
      height = std::llround(height * factor);
    }
  }
  if (width > kMaxSide || height > kMaxSide) {
    throw WebUiError::crash(QStringLiteral("OutOfMemoryError"), QStringLiteral("CUDA out of memory."));
  }
  const QString info = QStringLiteral("<p>Postprocess upscale by: %1, Postprocess upscaler: %2</p>")
                           .arg(base::dartNumText(factor), upscaler);
  // A one-colour picture stays one colour at any size, and is made without holding it whole.
  if (const std::optional<QColor> colour = PictureCodec::singleColour(source)) {
    return Json{{"html_info", info.toStdString()}, {"image", PictureCodec::png(int(width), int(height), *colour)}};
  }
  const QImage scaled = source.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return Json{{"html_info", info.toStdString()}, {"image", PictureCodec::png(scaled)}};
}

}  // namespace fake_sd_webui
