#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"

#include <string>

#include "app/ai/ai_operate_key.h"
#include "app/entity/strict_json.h"

namespace ai_engine {
namespace {

const QString kSdPlaceholderText = QStringLiteral("NULL");

const Json& sdAdvanceField(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end()) throw RecordReadError(std::string("StableDiffusionAdvanceCfg: missing \"") + key + "\"");
  return *it;
}

QString sdAdvanceText(const Json& json, const char* key) {
  const Json& value = sdAdvanceField(json, key);
  if (!value.is_string())
    throw RecordReadError(std::string("StableDiffusionAdvanceCfg: \"") + key + "\" must be a text");
  return base::toQString(value);
}

std::int64_t sdAdvanceInt(const Json& json, const char* key) {
  const Json& value = sdAdvanceField(json, key);
  if (!value.is_number_integer()) {
    throw RecordReadError(std::string("StableDiffusionAdvanceCfg: \"") + key + "\" must be an integer");
  }
  return value.get<std::int64_t>();
}

double sdAdvanceReal(const Json& json, const char* key) {
  const Json& value = sdAdvanceField(json, key);
  if (!value.is_number_float())
    throw RecordReadError(std::string("StableDiffusionAdvanceCfg: \"") + key + "\" must be a real");
  return value.get<double>();
}

Json sdObjectOrEmpty(const Json& json, const char* key) {
  if (!json.is_object()) return Json::object();
  const auto it = json.find(key);
  return it != json.end() && it->is_object() ? *it : Json::object();
}

std::string sdStd(const QString& text) { return text.toStdString(); }

}  // namespace

StableDiffusionModel StableDiffusionModel::placeholder() {
  return {kSdPlaceholderText, kSdPlaceholderText, kSdPlaceholderText};
}

StableDiffusionModel StableDiffusionModel::fromJson(const Json& json) {
  return {safe_convert::asString(json, "title"), safe_convert::asString(json, "model_name"),
          safe_convert::asString(json, "sha256")};
}

Json StableDiffusionModel::toJson() const {
  return Json{{"title", sdStd(title)}, {"model_name", sdStd(model_name)}, {"sha256", sdStd(sha256)}};
}

StableDiffusion StableDiffusion::defCfg() { return {QStringLiteral("http://127.0.0.1:7860"), {}}; }

StableDiffusion StableDiffusion::fromJson(const Json& json) {
  StableDiffusion out;
  out.host = safe_convert::asString(json, "host");
  for (const Json& element : safe_convert::asList(json, "modelList")) {
    out.modelList.push_back(StableDiffusionModel::fromJson(element));
  }
  return out;
}

Json StableDiffusion::toJson() const {
  Json models = Json::array();
  for (const StableDiffusionModel& model : modelList) models.push_back(model.toJson());
  return Json{{"host", sdStd(host)}, {"modelList", std::move(models)}};
}

StableDiffusionAdvanceCfg StableDiffusionAdvanceCfg::defCfg(double picDiff) {
  StableDiffusionAdvanceCfg cfg;
  cfg.pic_diff = picDiff;
  return cfg;
}

StableDiffusionAdvanceCfg StableDiffusionAdvanceCfg::fromJson(const Json& json) {
  strict_json::requireObject(json, "StableDiffusionAdvanceCfg");
  StableDiffusionAdvanceCfg cfg;
  cfg.model = sdAdvanceText(json, "model");
  cfg.sampling = sdAdvanceText(json, "sampling");
  cfg.sampling_step = sdAdvanceInt(json, "sampling_step");
  cfg.text_strength = sdAdvanceInt(json, "text_strength");
  cfg.random_seed = sdAdvanceInt(json, "random_seed");
  cfg.pic_diff = sdAdvanceReal(json, "pic_diff");
  cfg.artFusionModel = sdAdvanceText(json, "artFusionModel");
  cfg.style_strength = sdAdvanceReal(json, "style_strength");
  cfg.detail_strength = sdAdvanceInt(json, "detail_strength");
  return cfg;
}

Json StableDiffusionAdvanceCfg::toJson() const {
  return Json{{"model", sdStd(model)},
              {"sampling", sdStd(sampling)},
              {"sampling_step", sampling_step},
              {"text_strength", text_strength},
              {"random_seed", random_seed},
              {"pic_diff", pic_diff},
              {"artFusionModel", sdStd(artFusionModel)},
              {"style_strength", style_strength},
              {"detail_strength", detail_strength}};
}

StableDiffusionGlobalCfg StableDiffusionGlobalCfg::defCfg() {
  StableDiffusionGlobalCfg cfg;
  cfg.stable_diffusion = StableDiffusion::defCfg();
  const std::pair<AIOperateKey, double> defaults[] = {
      {AIOperateKey::text_to_pic, 0.35},         {AIOperateKey::repaint, 0.75},
      {AIOperateKey::ai_matting, 0.35},          {AIOperateKey::expand_pic, 0.35},
      {AIOperateKey::line_draft_coloring, 0.35}, {AIOperateKey::non_destructive, 0.35},
      {AIOperateKey::similarity_graph, 0.4},     {AIOperateKey::art_fusion, 0.35}};
  for (const auto& [key, picDiff] : defaults) {
    cfg.advanceds.emplace_back(aiOperateKeyName(key), StableDiffusionAdvanceCfg::defCfg(picDiff));
  }
  return cfg;
}

StableDiffusionGlobalCfg StableDiffusionGlobalCfg::fromJson(const Json& json) {
  StableDiffusionGlobalCfg cfg;
  cfg.stable_diffusion = StableDiffusion::fromJson(sdObjectOrEmpty(json, "stable_diffusion"));
  cfg.advanceds = _parseAdvance(sdObjectOrEmpty(json, "advanceds"));
  return cfg;
}

std::vector<StableDiffusionGlobalCfg::AdvanceEntry> StableDiffusionGlobalCfg::_parseAdvance(const Json& json) {
  std::vector<AdvanceEntry> out;
  for (auto it = json.begin(); it != json.end(); ++it) {
    out.emplace_back(QString::fromStdString(it.key()), StableDiffusionAdvanceCfg::fromJson(it.value()));
  }
  return out;
}

Json StableDiffusionGlobalCfg::toJson() const {
  Json advances = Json::object();
  for (const auto& [operation, cfg] : advanceds) advances[sdStd(operation)] = cfg.toJson();
  return Json{{"stable_diffusion", stable_diffusion.toJson()}, {"advanceds", std::move(advances)}};
}

StableDiffusionAdvanceCfg* StableDiffusionGlobalCfg::advance(const QString& operation) {
  for (auto& [word, cfg] : advanceds) {
    if (word == operation) return &cfg;
  }
  return nullptr;
}

const StableDiffusionAdvanceCfg* StableDiffusionGlobalCfg::advance(const QString& operation) const {
  return const_cast<StableDiffusionGlobalCfg*>(this)->advance(operation);
}

void StableDiffusionGlobalCfg::setAdvance(const QString& operation, const StableDiffusionAdvanceCfg& cfg) {
  if (StableDiffusionAdvanceCfg* held = advance(operation)) {
    *held = cfg;
    return;
  }
  advanceds.emplace_back(operation, cfg);
}

SDModelsEntityItem SDModelsEntityItem::fromJson(const Json& json) {
  return {safe_convert::asString(json, "title"), safe_convert::asString(json, "model_name"),
          safe_convert::asString(json, "filename"), safe_convert::asString(json, "sha256"),
          safe_convert::asString(json, "hash")};
}

Json SDModelsEntityItem::toJson() const {
  return Json{{"title", sdStd(title)},
              {"model_name", sdStd(model_name)},
              {"filename", sdStd(filename)},
              {"sha256", sdStd(sha256)},
              {"hash", sdStd(hash)}};
}

const std::vector<QString>& StableDiffusionConst::modelList() {
  static const std::vector<QString> list{QStringLiteral("Lumetra-Model")};
  return list;
}

const std::vector<QString>& StableDiffusionConst::samplingList() {
  static const std::vector<QString> list{"DPM++ 2M Karras",
                                         "DPM++ SDE Karras",
                                         "DPM++ 2M SDE Exponential",
                                         "DPM++ 2M SDE Karras",
                                         "Euler a",
                                         "Euler",
                                         "LMS",
                                         "Heun",
                                         "DPM2",
                                         "DPM2 a",
                                         "DPM++ 2S a",
                                         "DPM++ 2M",
                                         "DPM++ SDE",
                                         "DPM++ 2M SDE",
                                         "DPM++ 2M SDE Heun",
                                         "DPM++ 2M SDE Heun Karras",
                                         "DPM++ 2M SDE Heun Exponential",
                                         "DPM++ 3M SDE",
                                         "DPM++ 3M SDE Karras",
                                         "DPM++ 3M SDE Exponential",
                                         "DPM fast",
                                         "DPM adaptive",
                                         "LMS Karras",
                                         "DPM2 Karras",
                                         "DPM2 a Karras",
                                         "DPM++ 2S a Karras",
                                         "Restart"};
  return list;
}

}  // namespace ai_engine
