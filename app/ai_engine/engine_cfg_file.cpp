#include "app/ai_engine/engine_cfg_file.h"

#include <functional>

namespace ai_engine {

EngineCfgFile::EngineCfgFile(QString path, std::shared_ptr<StableDiffusionGlobalCfg> held) : held_(std::move(held)) {
  setPath(std::move(path));
}

StableDiffusionGlobalCfg EngineCfgFile::settingsOf(const Json& json) {
  StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::fromJson(json);
  if (cfg.advanceds.empty()) cfg.advanceds = StableDiffusionGlobalCfg::defCfg().advanceds;
  return cfg;
}

QCoro::Task<bool> EngineCfgFile::commit(Json before) {
  // Not a coroutine itself: the change goes into commitChange's frame by value.
  Json after = held_->toJson();
  std::function<void()> change = [this, before = std::move(before), after = std::move(after)] {
    Json content = held_->toJson();
    applyChanges(content, before, after);
    *held_ = settingsOf(content);
  };
  return commitChange(std::move(change));
}

void EngineCfgFile::applyChanges(Json& target, const Json& before, const Json& after) {
  if (!before.is_object() || !after.is_object() || !target.is_object()) {
    if (before != after) target = after;
    return;
  }
  for (auto it = after.begin(); it != after.end(); ++it) {
    const auto was = before.find(it.key());
    if (was == before.end()) {
      target[it.key()] = it.value();
      continue;
    }
    if (*was == it.value()) continue;
    const auto now = target.find(it.key());
    if (now == target.end()) {
      target[it.key()] = it.value();
    } else {
      applyChanges(*now, *was, it.value());
    }
  }
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (!after.contains(it.key())) target.erase(it.key());
  }
}

Json EngineCfgFile::toJson() const { return held_->toJson(); }

// A missing or empty file has nothing to keep: it takes this window's whole copy, as the loader
// keeps the held settings when it finds an empty file.
void EngineCfgFile::init() {}

void EngineCfgFile::parseJson(const Json& json) { *held_ = settingsOf(json); }

}  // namespace ai_engine
