#pragma once

#include <memory>

#include <QCoroTask>
#include <QString>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/manager/shared_json_store.h"
#include "foundation/base/json.h"

namespace ai_engine {

// One engine's settings file ("<engine>_<id>.json"), which every window that shows the engine may
// save. Each window edits its own copy, so a save carries only what this window changed since it
// last read or wrote the file: under the file's lock the file is read again, those changes are put
// on top of what it holds now and the result is written. Another window's newer values survive; a
// missing or empty file takes this window's whole copy, and so does one that cannot be read, once
// it is moved aside (see SharedJsonStore).
class EngineCfgFile : public SharedJsonStore {
 public:
  EngineCfgFile(QString path, std::shared_ptr<StableDiffusionGlobalCfg> held);

  // The settings a file's object gives; an empty "advanceds" takes every default entry.
  static StableDiffusionGlobalCfg settingsOf(const Json& json);

  // Writes the held settings' changes since `before` (their JSON as last read or written). The held
  // object is changed in place to what was written, so it also shows what other windows saved.
  // False when the file was not written (logged); the held object then keeps this window's values.
  QCoro::Task<bool> commit(Json before);

  // Puts onto `target` every value of `after` that differs from `before`, object members one by
  // one and anything else whole, and drops the members `after` no longer has.
  static void applyChanges(Json& target, const Json& before, const Json& after);

  Json toJson() const override;
  void init() override;
  void parseJson(const Json& json) override;

 private:
  std::shared_ptr<StableDiffusionGlobalCfg> held_;
};

}  // namespace ai_engine
