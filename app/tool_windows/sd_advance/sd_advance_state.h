#pragma once

#include <memory>

#include <QString>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "app/widgets/text_field/text_edit_controller.h"

namespace sd_advance {

// The numeric inputs of the window, each with a slider, a field and up and down buttons.
enum class AdvancedInputType { sampling_step, text_strength, pic_diff };

// The bounds and step of one numeric input, as the screen hands them to the bloc.
struct InputBounds {
  double min;
  double max;
  double step;
};

// The window's bounds: steps 1..150, text strength 1..30, picture difference 0.01..1.0.
InputBounds boundsOf(AdvancedInputType type);
// The default a field shows when the record has no value, and its hint.
double defaultOf(AdvancedInputType type);
// Whether the window offers the seed and the picture difference for this operation.
bool offersSeed(AIOperateKey operation);
bool offersPicDiff(AIOperateKey operation);

// The state of the Stable Diffusion advanced settings window. Clones share the controllers, the
// engine and its settings record: an edit through any clone is an edit of the engine's record. The
// window controller and the drag-resize flag are the frame's.
class SdAdvanceState : public bramble::CloneableState<SdAdvanceState, tool_frame::ToolWindowState> {
 public:
  using TextCtrl = std::shared_ptr<widgets::TextEditController>;

  std::shared_ptr<ai_engine::AbsAIEngine> aiEngine;
  AIOperateKey curOperate = AIOperateKey::repaint;
  TextCtrl randomSeedCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl samplingStepEditCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl textStrengthEditCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl picDiffEditCtrl = std::make_shared<widgets::TextEditController>();
  // The very record aiEngine holds; absent until the first initialisation ends.
  ai_engine::AbsAIEngine::Config globalCfg;

  // The operation's record; null before loading or when the record has no entry for it.
  ai_engine::StableDiffusionAdvanceCfg* record() const;
  bool isLoaded() const { return globalCfg != nullptr; }
  // The controller of a numeric input's field.
  const TextCtrl& controllerOf(AdvancedInputType type) const;
  // The record's value of a numeric input (the default without a record).
  double valueOf(AdvancedInputType type) const;

 protected:
  void readArguments(const Json& arguments) override;
};

}  // namespace sd_advance
