/*
 * The events a splash page's bloc handles: the start-up, a progress value and a refresh, each
 * carrying its own kTypeName.
 */
#pragma once

#include <string_view>

#include "foundation/bramble/i_event.h"

struct SplashEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "SplashEvent";

 protected:
  // Protected, so only the concrete events below can be made.
  SplashEvent() = default;
};

// The page's first event: the start-up steps.
struct SplashInitEvent : SplashEvent {
  static constexpr std::string_view kTypeName = "SplashInitEvent";
};

struct SplashUpdateProgressEvent : SplashEvent {
  static constexpr std::string_view kTypeName = "SplashUpdateProgressEvent";
  // The value is stored as given; no range check happens here.
  explicit SplashUpdateProgressEvent(int value) : progress(value) {}
  int progress;
};

struct SplashRefreshEvent : SplashEvent {
  static constexpr std::string_view kTypeName = "SplashRefreshEvent";
};
