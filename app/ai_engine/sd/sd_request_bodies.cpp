#include "app/ai_engine/sd/sd_request_bodies.h"

#include <algorithm>
#include <cmath>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"

namespace ai_engine {
namespace {

// The first 32 fields both generation bodies share, with the text-to-image values.
Json sdCommonHead(const Json& map, const SdSampling& sampling) {
  const std::string sampler = sampling.sampler.toStdString();
  Json body = Json::object();
  body["prompt"] = sdMapValue(map, "prompt");
  body["negative_prompt"] = sdMapValue(map, "negative_prompt");
  body["styles"] = Json::array();
  body["seed"] = -1;
  body["subseed"] = -1;
  body["subseed_strength"] = 0;
  body["seed_resize_from_h"] = -1;
  body["seed_resize_from_w"] = -1;
  body["sampler_name"] = sampler;
  body["batch_size"] = 1;
  body["n_iter"] = 1;
  body["steps"] = sampling.steps;
  body["cfg_scale"] = sampling.cfgScale;
  body["width"] = sdMapValue(map, "w");
  body["height"] = sdMapValue(map, "h");
  body["restore_faces"] = false;
  body["tiling"] = nullptr;
  body["do_not_save_samples"] = false;
  body["do_not_save_grid"] = false;
  body["eta"] = 0;
  body["denoising_strength"] = 0;
  body["s_min_uncond"] = 0;
  body["s_churn"] = 0;
  body["s_tmax"] = 0;
  body["s_tmin"] = 0;
  body["s_noise"] = 0;
  body["override_settings"] = Json::object();
  body["override_settings_restore_afterwards"] = true;
  body["refiner_checkpoint"] = "";
  body["refiner_switch_at"] = 0;
  body["disable_extra_networks"] = false;
  body["comments"] = Json::object();
  return body;
}

}  // namespace

Json sdMapValue(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? Json(nullptr) : *it;
}

SdSampling SdSampling::from(const StableDiffusionAdvanceCfg& cfg) {
  SdSampling sampling;
  sampling.sampler = cfg.sampling.isEmpty() ? QStringLiteral("Euler") : cfg.sampling;
  sampling.steps = std::max(cfg.sampling_step, kMinSteps);
  sampling.cfgScale = std::max(cfg.text_strength, kMinCfgScale);
  return sampling;
}

Json SdRequestBodies::txt2img(const Json& map, const SdSampling& sampling, Json alwaysonScripts) {
  Json body = sdCommonHead(map, sampling);
  body["enable_hr"] = false;
  body["firstphase_width"] = 0;
  body["firstphase_height"] = 0;
  body["hr_scale"] = 2;
  body["hr_upscaler"] = "";
  body["hr_second_pass_steps"] = 0;
  body["hr_resize_x"] = 0;
  body["hr_resize_y"] = 0;
  body["hr_checkpoint_name"] = "";
  body["hr_sampler_name"] = "";
  body["hr_prompt"] = "";
  body["hr_negative_prompt"] = "";
  body["sampler_index"] = sampling.sampler.toStdString();
  body["script_name"] = "";
  body["script_args"] = Json::array();
  body["send_images"] = true;
  body["save_images"] = false;
  body["alwayson_scripts"] = std::move(alwaysonScripts);
  return body;
}

Json SdRequestBodies::img2img(const Json& map, const SdSampling& sampling, double picDiff, const std::string& initImage,
                              const std::optional<std::string>& mask) {
  Json body = sdCommonHead(map, sampling);
  // Assigning existing keys keeps their place in the ordered body.
  body["eta"] = nullptr;
  body["denoising_strength"] = picDiff;
  body["s_noise"] = nullptr;
  body["refiner_checkpoint"] = nullptr;
  body["refiner_switch_at"] = nullptr;
  body["init_images"] = Json::array({initImage});
  body["resize_mode"] = sdMapValue(map, "resize_mode");
  body["image_cfg_scale"] = 0;
  body["mask"] = mask ? Json(*mask) : Json(nullptr);
  body["mask_blur_x"] = 4;
  body["mask_blur_y"] = 4;
  body["mask_blur"] = 4;
  body["inpainting_fill"] = 1;
  body["inpaint_full_res"] = 0;
  body["inpaint_full_res_padding"] = 32;
  body["inpainting_mask_invert"] = 0;
  body["initial_noise_multiplier"] = 1.0;
  body["latent_mask"] = nullptr;
  body["sampler_index"] = sampling.sampler.toStdString();
  body["include_init_images"] = false;
  body["script_name"] = "";
  body["script_args"] = Json::array();
  body["send_images"] = true;
  body["save_images"] = false;
  body["alwayson_scripts"] = Json::object();
  return body;
}

Json SdRequestBodies::upscale(const Json& map, const std::string& image) {
  Json body = Json::object();
  body["resize_mode"] = 0;
  body["show_extras_results"] = true;
  body["gfpgan_visibility"] = 0;
  body["codeformer_visibility"] = 0;
  body["codeformer_weight"] = 0;
  body["upscaling_resize"] = sdMapValue(map, "upscaling_resize");
  body["upscaling_resize_w"] = 1024;
  body["upscaling_resize_h"] = 1024;
  body["upscaling_crop"] = true;
  body["upscaler_1"] = sdMapValue(map, "upscaler_1");
  body["upscaler_2"] = "None";
  body["extras_upscaler_2_visibility"] = 0;
  body["upscale_first"] = false;
  body["image"] = image;
  return body;
}

Json SdRequestBodies::controlNetScripts(Json units) {
  Json args = Json::object();
  args["args"] = std::move(units);
  Json scripts = Json::object();
  scripts["controlnet"] = std::move(args);
  return scripts;
}

Json SdRequestBodies::cannyUnit(const std::string& image, const QString& model) {
  Json unit = Json::object();
  unit["enabled"] = true;
  unit["input_image"] = image;
  unit["module"] = "canny";
  unit["model"] = model.toStdString();
  return unit;
}

Json SdRequestBodies::expandInpaintUnit(const std::string& image, const std::string& mask) {
  Json unit = Json::object();
  unit["enabled"] = true;
  unit["input_image"] = image;
  unit["mask"] = mask;
  unit["module"] = "inpaint_only";
  unit["model"] = "control_v11p_sd15_inpaint [ebff9138]";
  unit["pixel_perfect"] = true;
  unit["control_mode"] = "ControlNet is more important";
  return unit;
}

Json SdRequestBodies::expandReferenceUnit(const std::string& image) {
  Json unit = Json::object();
  unit["enabled"] = true;
  unit["input_image"] = image;
  unit["module"] = "reference_only";
  // ControlNet names "no model" with this text; its unit model refuses a null model and fails the request.
  unit["model"] = "None";
  unit["pixel_perfect"] = true;
  unit["control_mode"] = "Balanced";
  return unit;
}

namespace {
Json sdUnitWeight(const Json& weight) {
  std::optional<double> number;
  if (weight.is_number()) {
    number = weight.get<double>();
  } else if (weight.is_string()) {
    bool ok = false;
    const double value = QString::fromStdString(weight.get<std::string>()).trimmed().toDouble(&ok);
    if (ok) number = value;
  }
  if (!number || std::isnan(*number)) return weight;
  if (*number < SdRequestBodies::kMinUnitWeight) return Json(SdRequestBodies::kMinUnitWeight);
  if (*number > SdRequestBodies::kMaxUnitWeight) return Json(SdRequestBodies::kMaxUnitWeight);
  return weight;
}
}  // namespace

Json SdRequestBodies::styleUnit(const std::string& image, const Json& weight) {
  Json unit = Json::object();
  unit["enabled"] = true;
  unit["input_image"] = image;
  unit["weight"] = sdUnitWeight(weight);
  unit["module"] = "ip-adapter_clip_sd15";
  unit["model"] = "ip-adapter-plus_sd15 [c817b455]";
  unit["pixel_perfect"] = true;
  unit["control_mode"] = "Balanced";
  return unit;
}

Json SdRequestBodies::contentUnit(const std::string& image, const Json& module, const QString& model,
                                  const Json& thresholdB) {
  Json unit = Json::object();
  unit["enabled"] = true;
  unit["input_image"] = image;
  unit["module"] = module;
  unit["model"] = model.toStdString();
  unit["pixel_perfect"] = true;
  unit["threshold_a"] = 100;
  unit["threshold_b"] = thresholdB;
  unit["control_mode"] = "Balanced";
  return unit;
}

}  // namespace ai_engine
