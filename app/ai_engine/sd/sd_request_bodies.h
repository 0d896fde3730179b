#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "foundation/base/json.h"

namespace ai_engine {

struct StableDiffusionAdvanceCfg;

// The sampler fields of a WebUI body, raised to the lowest values the WebUI accepts.
struct SdSampling {
  static constexpr std::int64_t kMinSteps = 10;
  static constexpr std::int64_t kMinCfgScale = 1;

  QString sampler;
  std::int64_t steps = kMinSteps;
  std::int64_t cfgScale = kMinCfgScale;

  static SdSampling from(const StableDiffusionAdvanceCfg& cfg);
};

// The JSON bodies the WebUI's generation routes take. Pictures come in already as base64 text;
// values of the request map go out exactly as the screens gave them (numbers keep their type).
class SdRequestBodies {
 public:
  static Json txt2img(const Json& map, const SdSampling& sampling, Json alwaysonScripts);
  // `mask` is nothing when the operation has no mask: the WebUI then takes "mask": null.
  static Json img2img(const Json& map, const SdSampling& sampling, double picDiff, const std::string& initImage,
                      const std::optional<std::string>& mask);
  static Json upscale(const Json& map, const std::string& image);

  // {"controlnet": {"args": units}}
  static Json controlNetScripts(Json units);
  // ControlNet skips a unit that does not say it is enabled, so every unit says so first.
  static Json cannyUnit(const std::string& image, const QString& model);
  static Json expandInpaintUnit(const std::string& image, const std::string& mask);
  static Json expandReferenceUnit(const std::string& image);
  // ControlNet refuses a unit whose weight lies outside 0..2, so a weight beyond that range goes
  // out as its nearest end (a real); one inside it goes out as given.
  static constexpr double kMinUnitWeight = 0.0;
  static constexpr double kMaxUnitWeight = 2.0;
  static Json styleUnit(const std::string& image, const Json& weight);
  static Json contentUnit(const std::string& image, const Json& module, const QString& model, const Json& thresholdB);
};

// The value under `key`, or null when the map lacks it.
Json sdMapValue(const Json& map, const char* key);

}  // namespace ai_engine
