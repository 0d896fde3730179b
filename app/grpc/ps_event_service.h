#pragma once

#include <cstddef>
#include <string_view>

#include "app/grpc/ps_event_service_base.h"

namespace base {
class WindowScope;
}

namespace ps_link {

// The main window's event server: Photoshop events from the plug-in become bus events; tool
// windows that present the window secret get the main window's state. It answers in the window
// that created it, whichever window is current when a call arrives.
class PsEventService : public PsEventServiceBase {
 public:
  static constexpr std::string_view kTypeName = "PsEventService";
  // The data of "macos_focus" ({"stat"}) and "sendAliLog" ({"e", "ev"}) is a few dozen bytes; more than
  // this is refused unread (INVALID_ARGUMENT), so no local caller can hold the main window's UI thread.
  static constexpr std::size_t kMaxEventDataBytes = 16 * 1024;

  PsEventService();

  QCoro::Task<OnEventResponse> onEvent(PsEventCall call, OnEventRequest request) override;

  // The answer itself; synchronous, the state it reads is at hand.
  OnEventResponse answer(const PsEventCall& call, const OnEventRequest& request) const;

 private:
  base::WindowScope* scope_;
};

}  // namespace ps_link
