#pragma once

#include <optional>
#include <string_view>

#include <QString>

#include "app/ai_engine/stable_diffusion_conn_cfg.h"
#include "foundation/base/json.h"

namespace ai_engine {

// One entry of the engine list. Entries are matched by id and by nothing else.
class AIEngineItemEntity {
 public:
  static constexpr std::string_view kTypeName = "AIEngineItemEntity";
  static constexpr const char* kTrialEngineId = "-9";
  static constexpr const char* kEngineStableDiffusion = "stable_diffusion";
  static constexpr const char* kEngineServer = "server";

  QString id;
  QString engine;
  // The nickname the user typed (JSON "name"); name() is what the user is shown.
  std::optional<QString> nickname;
  bool curUse = false;
  std::optional<StableDiffusionConnCfg> stableDiffusionCfg;

  // The display name: the trial label for the server engine whatever nickname it stores, else the
  // nickname, else the label of the engine kind.
  QString name() const;

  // A new entry; without engineId it gets a fresh random id.
  static AIEngineItemEntity newDefEntity(bool curUse = false, const QString& engine = kEngineStableDiffusion,
                                         std::optional<QString> engineId = std::nullopt);

  // Strict read; raises RecordReadError on a key of the wrong type.
  static AIEngineItemEntity fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace ai_engine
