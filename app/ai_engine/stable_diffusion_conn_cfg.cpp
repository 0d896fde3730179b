#include "app/ai_engine/stable_diffusion_conn_cfg.h"

#include "app/entity/strict_json.h"

namespace ai_engine {

StableDiffusionConnCfg StableDiffusionConnCfg::defCfg(QString host) { return StableDiffusionConnCfg{std::move(host)}; }

StableDiffusionConnCfg StableDiffusionConnCfg::fromJson(const Json& json) {
  strict_json::requireObject(json, "StableDiffusionConnCfg");
  auto it = json.find("host");
  if (it == json.end() || !it->is_string()) throw RecordReadError("StableDiffusionConnCfg: \"host\" is not a text");
  return StableDiffusionConnCfg{QString::fromStdString(it->get<std::string>())};
}

Json StableDiffusionConnCfg::toJson() const {
  Json json = Json::object();
  json["host"] = host.toStdString();
  return json;
}

}  // namespace ai_engine
