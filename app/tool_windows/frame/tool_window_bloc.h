#pragma once

#include <memory>
#include <utility>

#include <QCoroTask>
#include <QString>

#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/window_controller.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/base/json.h"
#include "foundation/bramble/bloc_base.h"

namespace tool_frame {

// Whether the platform lets the user resize a frameless window by its edges; the first-event handler of
// every tool window stores the answer in its state. Asks the window's PlatformManager service.
QCoro::Task<bool> dragResizeEnabled();

// The "windowId" of a window message's arguments; -1 when the arguments are no map or lack the key.
int addressedWindowId(const Json& arguments);

// Whether a message is for the window of that controller. Before the first rendering the state has no
// controller and every message is dropped: the window cannot tell yet which are its own.
bool isAddressedTo(const Json& arguments, const multi_window::WindowController* controller);

// "change_lang": loads the tables of that language (the tool window does not store it), then redraws.
QCoro::Task<void> reloadLangAndRefresh(QString lang, bramble::BlocBase* bloc);

// Acts on the two messages every tool window shares; answers false for any other method.
bool handleSharedWindowEvent(const multi_window::OnMultiWindowEvent& event, bramble::BlocBase* bloc,
                             const std::shared_ptr<multi_window::WindowController>& controller);

// The bloc side of the frame: from its construction (so before the view installs the window-method
// handler) it hears the window messages on the bus and acts only on those whose "windowId" is its own
// window's: "change_lang", "sub_window_focus", then the window's own (handleOwnWindowEvent).
//
// Base is widgets::BaseBloc for the settings windows (a resize redraws them); any bloc whose state has a
// `windowController` member can be the base, with its constructor's arguments passed through.
template <class EventBase, class State, class Base = widgets::BaseBloc<EventBase, State>>
class ToolWindowBloc : public Base {
 public:
  template <class... Args>
  explicit ToolWindowBloc(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->template registerEvent<multi_window::OnMultiWindowEvent>(
        [this](const multi_window::OnMultiWindowEvent& event) { onWindowMessage(event); });
  }

 protected:
  // A window's messages beyond the shared ones, already filtered by window id.
  virtual void handleOwnWindowEvent(const multi_window::OnMultiWindowEvent& event) { (void)event; }

 private:
  void onWindowMessage(const multi_window::OnMultiWindowEvent& event) {
    const auto& controller = this->state()->windowController;
    if (!isAddressedTo(event.arguments, controller.get())) return;
    if (!handleSharedWindowEvent(event, this, controller)) handleOwnWindowEvent(event);
  }
};

}  // namespace tool_frame
