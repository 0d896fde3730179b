#include "testing/fake_sd_webui/generation_rules.h"

namespace fake_sd_webui {
namespace {

using T = FieldType;

std::vector<FieldRule> sdrulesCommon() {
  return {
      {"prompt", T::Str},
      {"negative_prompt", T::Str},
      {"styles", T::StrList},
      {"seed", T::Int},
      {"subseed", T::Int},
      {"subseed_strength", T::Float},
      {"seed_resize_from_h", T::Int},
      {"seed_resize_from_w", T::Int},
      {"seed_enable_extras", T::Bool},
      {"sampler_name", T::Str},
      {"scheduler", T::Str},
      {"batch_size", T::Int},
      {"n_iter", T::Int},
      {"steps", T::Int},
      {"cfg_scale", T::Float},
      {"width", T::Int},
      {"height", T::Int},
      {"restore_faces", T::Bool},
      {"tiling", T::Bool},
      {"do_not_save_samples", T::Bool},
      {"do_not_save_grid", T::Bool},
      {"eta", T::Float},
      {"denoising_strength", T::Float},
      {"s_min_uncond", T::Float},
      {"s_churn", T::Float},
      {"s_tmax", T::Float},
      {"s_tmin", T::Float},
      {"s_noise", T::Float},
      {"override_settings", T::Dict},
      {"override_settings_restore_afterwards", T::Bool},
      {"refiner_checkpoint", T::Str},
      {"refiner_switch_at", T::Float},
      {"disable_extra_networks", T::Bool},
      {"comments", T::Dict},
      {"sampler_index", T::Str},
      {"script_name", T::Str},
      {"script_args", T::List},
      {"send_images", T::Bool},
      {"save_images", T::Bool},
      {"alwayson_scripts", T::Dict},
      {"force_task_id", T::Str},
      {"infotext", T::Str},
  };
}

}  // namespace

const std::vector<FieldRule>& txt2imgRules() {
  static const std::vector<FieldRule> rules = [] {
    auto list = sdrulesCommon();
    const std::vector<FieldRule> own{
        {"enable_hr", T::Bool},         {"firstphase_width", T::Int}, {"firstphase_height", T::Int},
        {"hr_scale", T::Float},         {"hr_upscaler", T::Str},      {"hr_second_pass_steps", T::Int},
        {"hr_resize_x", T::Int},        {"hr_resize_y", T::Int},      {"hr_checkpoint_name", T::Str},
        {"hr_sampler_name", T::Str},    {"hr_scheduler", T::Str},     {"hr_prompt", T::Str},
        {"hr_negative_prompt", T::Str},
    };
    list.insert(list.end(), own.begin(), own.end());
    return list;
  }();
  return rules;
}

const std::vector<FieldRule>& img2imgRules() {
  static const std::vector<FieldRule> rules = [] {
    auto list = sdrulesCommon();
    const std::vector<FieldRule> own{
        {"init_images", T::StrList},
        {"resize_mode", T::Int},
        {"image_cfg_scale", T::Float},
        {"mask", T::Str},
        {"mask_blur_x", T::Int},
        {"mask_blur_y", T::Int},
        {"mask_blur", T::Int},
        {"mask_round", T::Bool},
        {"inpainting_fill", T::Int},
        {"inpaint_full_res", T::Bool},
        {"inpaint_full_res_padding", T::Int},
        {"inpainting_mask_invert", T::Int},
        {"initial_noise_multiplier", T::Float},
        {"latent_mask", T::Str},
        {"include_init_images", T::Bool},
    };
    list.insert(list.end(), own.begin(), own.end());
    return list;
  }();
  return rules;
}

const std::vector<FieldRule>& extrasRules() {
  // This model is written by hand in the WebUI: its fields are not optional and carry bounds.
  static const std::vector<FieldRule> rules{
      {"show_extras_results", T::Bool, false},
      {"gfpgan_visibility", T::Float, false, 0.0, 1.0},
      {"codeformer_visibility", T::Float, false, 0.0, 1.0},
      {"codeformer_weight", T::Float, false, 0.0, 1.0},
      {"upscaling_resize", T::Float, false, 1.0, 8.0},
      {"upscaling_resize_w", T::Int, false, 1.0},
      {"upscaling_resize_h", T::Int, false, 1.0},
      {"upscaling_crop", T::Bool, false},
      {"upscaler_1", T::Str, false},
      {"upscaler_2", T::Str, false},
      {"extras_upscaler_2_visibility", T::Float, false, 0.0, 1.0},
      {"upscale_first", T::Bool, false},
      {"image", T::Str, false},
  };
  return rules;
}

const std::vector<FieldRule>& controlNetUnitRules() {
  static const std::vector<FieldRule> rules{
      // ControlNet's unit model bounds the weight: ge=0, le=2.
      {"enabled", T::Bool},
      {"module", T::Str},
      {"model", T::Str},
      {"weight", T::Float, true, 0.0, 2.0},
      {"low_vram", T::Bool},
      {"processor_res", T::Int},
      {"threshold_a", T::Float},
      {"threshold_b", T::Float},
      {"guidance_start", T::Float},
      {"guidance_end", T::Float},
      {"pixel_perfect", T::Bool},
  };
  return rules;
}

const std::vector<SamplerName>& samplerNames() {
  static const std::vector<SamplerName> names{
      {"DPM++ 2M", {"k_dpmpp_2m"}},
      {"DPM++ SDE", {"k_dpmpp_sde"}},
      {"DPM++ 2M SDE", {"k_dpmpp_2m_sde"}},
      {"DPM++ 2M SDE Heun", {"k_dpmpp_2m_sde_heun"}},
      {"DPM++ 2S a", {"k_dpmpp_2s_a"}},
      {"DPM++ 3M SDE", {"k_dpmpp_3m_sde"}},
      {"Euler a", {"k_euler_a", "k_euler_ancestral"}},
      {"Euler", {"k_euler"}},
      {"LMS", {"k_lms"}},
      {"Heun", {"k_heun"}},
      {"DPM2", {"k_dpm_2"}},
      {"DPM2 a", {"k_dpm_2_a"}},
      {"DPM fast", {"k_dpm_fast"}},
      {"DPM adaptive", {"k_dpm_ad"}},
      {"Restart", {"restart"}},
      {"DDIM", {"ddim"}},
      {"PLMS", {"plms"}},
      {"UniPC", {"unipc"}},
      {"LCM", {"k_lcm"}},
  };
  return names;
}

bool isKnownSampler(const QString& text) {
  static const QStringList kSchedulers{"Karras",          "Exponential", "SGM Uniform", "Uniform",
                                       "Polyexponential", "Simple",      "Normal",      "Automatic"};
  QString name = text;
  for (const auto& scheduler : kSchedulers) {
    if (name.endsWith(QLatin1Char(' ') + scheduler)) {
      name.chop(scheduler.size() + 1);
      break;
    }
  }
  for (const auto& sampler : samplerNames()) {
    if (sampler.name == name || sampler.aliases.contains(name.toLower())) return true;
  }
  return false;
}

const QStringList& upscalerNames() {
  static const QStringList names{
      "None",   "Lanczos",     "Nearest",  "ESRGAN_4x", "LDSR", "R-ESRGAN 4x+", "R-ESRGAN 4x+ Anime6B",
      "ScuNET", "ScuNET PSNR", "SwinIR_4x"};
  return names;
}

const QStringList& controlNetModules() {
  static const QStringList modules{"none",
                                   "canny",
                                   "depth",
                                   "depth_midas",
                                   "depth_leres",
                                   "depth_zoe",
                                   "inpaint_only",
                                   "inpaint_only+lama",
                                   "ip-adapter_clip_sd15",
                                   "ip-adapter_clip_sdxl",
                                   "lineart_standard",
                                   "mlsd",
                                   "normal_bae",
                                   "openpose",
                                   "reference_only",
                                   "reference_adain",
                                   "scribble_pidinet",
                                   "seg_ofade20k",
                                   "shuffle",
                                   "softedge_pidinet",
                                   "softedge_hed",
                                   "tile_resample"};
  return modules;
}

const QStringList& selectableScripts(bool img2img) {
  static const QStringList txt2img{"prompt matrix", "prompts from file or textbox", "x/y/z plot"};
  static const QStringList img2imgScripts{
      "img2img alternative test",     "loopback",   "outpainting mk2", "poor man's outpainting", "prompt matrix",
      "prompts from file or textbox", "sd upscale", "x/y/z plot"};
  return img2img ? img2imgScripts : txt2img;
}

const QStringList& builtinAlwaysOnScripts() {
  static const QStringList names{"refiner", "seed", "sampler"};
  return names;
}

}  // namespace fake_sd_webui
