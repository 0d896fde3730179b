#pragma once

#include <memory>

#include "app/event/global_events.h"
#include "foundation/bramble/i_bloc.h"

namespace widgets {

// The base of the page blocs of the main window's screens and of the settings windows: from its
// construction until it closes, every resize of the window redraws its page through refresh().
// The resize subscription is recorded with the bloc's own subscriptions, so close() cancels it
// together with them.
template <class EventBase, class State>
class BaseBloc : public bramble::IBloc<EventBase, State> {
 public:
  explicit BaseBloc(std::shared_ptr<State> initialState, QObject* parent = nullptr)
      : bramble::IBloc<EventBase, State>(std::move(initialState), parent) {
    // Each resize asks for a redraw of its own; the bloc's refresh event does not wait.
    this->template registerEvent<WindowResizedEvent>([this](const WindowResizedEvent&) { this->refresh(); });
  }
};

}  // namespace widgets
