#include "tests/app/sd_engine/sd_expected_fields.h"

namespace sd_test {

const QStringList& txt2imgFields() {
  static const QStringList fields{"prompt",
                                  "negative_prompt",
                                  "styles",
                                  "seed",
                                  "subseed",
                                  "subseed_strength",
                                  "seed_resize_from_h",
                                  "seed_resize_from_w",
                                  "sampler_name",
                                  "batch_size",
                                  "n_iter",
                                  "steps",
                                  "cfg_scale",
                                  "width",
                                  "height",
                                  "restore_faces",
                                  "tiling",
                                  "do_not_save_samples",
                                  "do_not_save_grid",
                                  "eta",
                                  "denoising_strength",
                                  "s_min_uncond",
                                  "s_churn",
                                  "s_tmax",
                                  "s_tmin",
                                  "s_noise",
                                  "override_settings",
                                  "override_settings_restore_afterwards",
                                  "refiner_checkpoint",
                                  "refiner_switch_at",
                                  "disable_extra_networks",
                                  "comments",
                                  "enable_hr",
                                  "firstphase_width",
                                  "firstphase_height",
                                  "hr_scale",
                                  "hr_upscaler",
                                  "hr_second_pass_steps",
                                  "hr_resize_x",
                                  "hr_resize_y",
                                  "hr_checkpoint_name",
                                  "hr_sampler_name",
                                  "hr_prompt",
                                  "hr_negative_prompt",
                                  "sampler_index",
                                  "script_name",
                                  "script_args",
                                  "send_images",
                                  "save_images",
                                  "alwayson_scripts"};
  return fields;
}

const QStringList& img2imgFields() {
  static const QStringList fields = [] {
    QStringList out = txt2imgFields().mid(0, 32);
    out << "init_images"
        << "resize_mode"
        << "image_cfg_scale"
        << "mask"
        << "mask_blur_x"
        << "mask_blur_y"
        << "mask_blur"
        << "inpainting_fill"
        << "inpaint_full_res"
        << "inpaint_full_res_padding"
        << "inpainting_mask_invert"
        << "initial_noise_multiplier"
        << "latent_mask"
        << "sampler_index"
        << "include_init_images"
        << "script_name"
        << "script_args"
        << "send_images"
        << "save_images"
        << "alwayson_scripts";
    return out;
  }();
  return fields;
}

const QStringList& upscaleFields() {
  static const QStringList fields{"resize_mode",        "show_extras_results",
                                  "gfpgan_visibility",  "codeformer_visibility",
                                  "codeformer_weight",  "upscaling_resize",
                                  "upscaling_resize_w", "upscaling_resize_h",
                                  "upscaling_crop",     "upscaler_1",
                                  "upscaler_2",         "extras_upscaler_2_visibility",
                                  "upscale_first",      "image"};
  return fields;
}

QStringList keysOf(const Json& object) {
  QStringList keys;
  if (!object.is_object()) return keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

}  // namespace sd_test
