#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QString>

#include "foundation/base/json.h"

namespace ai_engine {

// One checkpoint the WebUI listed at the last connection test.
struct StableDiffusionModel {
  QString title;       // sent as the checkpoint when switching
  QString model_name;  // what the user sees and what an operation stores
  QString sha256;      // sent as the checkpoint hash when switching

  // Stands for a WebUI that listed no checkpoints at all.
  static StableDiffusionModel placeholder();
  static StableDiffusionModel fromJson(const Json& json);
  Json toJson() const;
};

// The WebUI's address and the checkpoints found there.
struct StableDiffusion {
  QString host;
  std::vector<StableDiffusionModel> modelList;

  static StableDiffusion defCfg();
  static StableDiffusion fromJson(const Json& json);
  Json toJson() const;
};

// The generation settings of one operation.
struct StableDiffusionAdvanceCfg {
  static constexpr double kDefaultPicDiff = 0.35;

  QString model;
  QString sampling = QStringLiteral("DPM++ 2M Karras");
  std::int64_t sampling_step = 30;
  std::int64_t text_strength = 7;
  std::int64_t random_seed = -1;
  double pic_diff = kDefaultPicDiff;
  QString artFusionModel = QStringLiteral("Canny");
  double style_strength = 1.0;
  std::int64_t detail_strength = 200;

  static StableDiffusionAdvanceCfg defCfg(double picDiff = kDefaultPicDiff);
  // Strict: every key present with its own type (a real written as 1 is refused); raises
  // RecordReadError otherwise, so a damaged settings file is never half-read.
  static StableDiffusionAdvanceCfg fromJson(const Json& json);
  Json toJson() const;
};

// Everything one engine's settings file holds.
class StableDiffusionGlobalCfg {
 public:
  using AdvanceEntry = std::pair<QString, StableDiffusionAdvanceCfg>;

  StableDiffusion stable_diffusion;
  // Keyed by operation word, in file order; unknown words are carried along.
  std::vector<AdvanceEntry> advanceds;

  static StableDiffusionGlobalCfg defCfg();
  static StableDiffusionGlobalCfg fromJson(const Json& json);
  Json toJson() const;

  // Nothing when the operation has no entry.
  StableDiffusionAdvanceCfg* advance(const QString& operation);
  const StableDiffusionAdvanceCfg* advance(const QString& operation) const;
  // Replaces the entry of the operation, or appends one.
  void setAdvance(const QString& operation, const StableDiffusionAdvanceCfg& cfg);

 private:
  static std::vector<AdvanceEntry> _parseAdvance(const Json& json);
};

// One element of the WebUI's checkpoint list; every field is read leniently as text.
struct SDModelsEntityItem {
  QString title;
  QString model_name;
  QString filename;
  QString sha256;
  QString hash;

  static SDModelsEntityItem fromJson(const Json& json);
  Json toJson() const;
};

// Fixed choices of the settings windows and the server engine.
struct StableDiffusionConst {
  static constexpr std::int64_t randomSeed = -1;
  static const std::vector<QString>& modelList();
  static const std::vector<QString>& samplingList();
};

}  // namespace ai_engine
