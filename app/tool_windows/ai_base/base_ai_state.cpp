/*
 * Sets the default generation parameters every creative window starts from, and copies the shared
 * fields from one state into another when a window's state is cloned.
 */
#include "app/tool_windows/ai_base/base_ai_state.h"

#include "app/multi_window/window_controller.h"

namespace ai_base {

BaseAIState::BaseAIState() {
  // Defaults to a repaint with no padding, following the selection's size, input size 0 by 0 and
  // amplification 1.
  params.type = AIOperateKey::repaint;
  params.padding = 0.0;
  params.is_follow_size = 1;
  params.input_size = Json::array({0, 0});
  params.amplify = 1;
}

BaseAIState& BaseAIState::baseClone(BaseAIState& target) const {
  target.windowController = windowController;
  target.isDragResizeEnabled = isDragResizeEnabled;
  target.aiCancelToken = aiCancelToken;
  target.aiEngine = aiEngine;
  target.engineCfg = engineCfg;
  target.connState = connState;
  target.curEngineCfg = curEngineCfg;
  target.connCancelToken = connCancelToken;
  target.params = params;
  target.psConfig = psConfig;
  target.result = result;
  target.longTimeTip = longTimeTip;
  return target;
}

}  // namespace ai_base
