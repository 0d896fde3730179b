/*
 * Holds the fixed bounds, defaults and per-operation offers of the advanced inputs, plus the
 * state's accessors that reach the current operation's record inside the shared global config.
 * valueOf falls back to defaultOf when no record is loaded, and readArguments takes the operation
 * from the window's route arguments.
 */
#include "app/tool_windows/sd_advance/sd_advance_state.h"

namespace sd_advance {

InputBounds boundsOf(AdvancedInputType type) {
  switch (type) {
    case AdvancedInputType::sampling_step:
      return {1, 150, 1};
    case AdvancedInputType::text_strength:
      return {1, 30, 1};
    case AdvancedInputType::pic_diff:
      return {0.01, 1.0, 0.01};
  }
  // The returns after each switch cover a value outside the enum's named cases.
  return {1, 150, 1};
}

double defaultOf(AdvancedInputType type) {
  switch (type) {
    case AdvancedInputType::sampling_step:
      return 30;
    case AdvancedInputType::text_strength:
      return 7;
    case AdvancedInputType::pic_diff:
      // The picture difference default comes from the config type rather than from a literal here.
      return ai_engine::StableDiffusionAdvanceCfg::kDefaultPicDiff;
  }
  return 0;
}

bool offersSeed(AIOperateKey operation) { return operation != AIOperateKey::art_fusion; }

bool offersPicDiff(AIOperateKey operation) {
  return operation == AIOperateKey::repaint || operation == AIOperateKey::similarity_graph;
}

ai_engine::StableDiffusionAdvanceCfg* SdAdvanceState::record() const {
  // The record is looked up by name on each call, so a record added later by setAdvance is found;
  // without a config the result is null.
  return globalCfg ? globalCfg->advance(aiOperateKeyName(curOperate)) : nullptr;
}

const SdAdvanceState::TextCtrl& SdAdvanceState::controllerOf(AdvancedInputType type) const {
  switch (type) {
    case AdvancedInputType::sampling_step:
      return samplingStepEditCtrl;
    case AdvancedInputType::text_strength:
      return textStrengthEditCtrl;
    case AdvancedInputType::pic_diff:
      return picDiffEditCtrl;
  }
  return samplingStepEditCtrl;
}

double SdAdvanceState::valueOf(AdvancedInputType type) const {
  const ai_engine::StableDiffusionAdvanceCfg* cfg = record();
  if (!cfg) return defaultOf(type);
  switch (type) {
    case AdvancedInputType::sampling_step:
      return static_cast<double>(cfg->sampling_step);
    case AdvancedInputType::text_strength:
      return static_cast<double>(cfg->text_strength);
    case AdvancedInputType::pic_diff:
      return cfg->pic_diff;
  }
  return 0;
}

void SdAdvanceState::readArguments(const Json& arguments) {
  std::optional<QString> word;
  if (arguments.is_object()) {
    const auto it = arguments.find("currentOperate");
    // A missing, non-object or non-string argument leaves word empty, and AIOperateKeyFromString
    // chooses the operation for that case.
    if (it != arguments.end() && it->is_string()) word = QString::fromStdString(it->get<std::string>());
  }
  curOperate = AIOperateKeyFromString(word);
}

}  // namespace sd_advance
