#pragma once

#include "foundation/bramble/i_wrapper.h"

namespace bramble {

// Base of every bloc event. Each bloc declares one event base deriving from it and one class per
// user action or outside news; the bloc matches handlers by class, subclasses included.
class IEvent : public IWrapper {
 public:
  IEvent() = default;
  IEvent(const IEvent&) = default;
  IEvent& operator=(const IEvent&) = default;
  ~IEvent() override = default;
};

}  // namespace bramble
