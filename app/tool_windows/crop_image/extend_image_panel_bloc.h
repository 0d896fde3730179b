#pragma once

#include <QCoroTask>
#include <QString>

#include "app/multi_window/on_multi_window_event.h"
#include "app/tool_windows/crop_image/extend_image_panel_state.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

namespace crop_image {

// The lower panel of the canvas-extension window: the two extension prompts (kept by the window's
// ExtendImageManager), their exchange with the prompt-word editor, and the hover of the history strip.
class ExtendImagePanelBloc : public bramble::IBloc<ExtendImagePanelEvent, ExtendImagePanelState> {
 public:
  explicit ExtendImagePanelBloc(const router_wrapper::RouteSettings& settings);

  void refresh() override;

  // What typing into the prompt box stores: full-width commas become ",".
  void promptTyped(const QString& text);
  // Switches the box between the prompt and the negative prompt; the open one does nothing.
  void showPrompt(bool negative);
  // Empties the open prompt and its word list.
  void clearPrompt();

 private:
  QCoro::Task<void> _init(const ExtendImagePanelInitEvent& event, bramble::Emitter<ExtendImagePanelState> emitter);
  void _onRefresh(const ExtendImagePanelRefreshEvent& event, bramble::Emitter<ExtendImagePanelState> emitter);
  void _hintEvent(const ExtendImageHintEvent& event, bramble::Emitter<ExtendImagePanelState> emitter);
  void _handleWindowEvent(const multi_window::OnMultiWindowEvent& event);
};

}  // namespace crop_image
