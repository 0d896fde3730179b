#pragma once

#include <string_view>

#include "foundation/bramble/i_event.h"

struct AccountLoginEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "AccountLoginEvent";

 protected:
  AccountLoginEvent() = default;
};

struct AccountLoginInitEvent : AccountLoginEvent {
  static constexpr std::string_view kTypeName = "AccountLoginInitEvent";
};

struct AccountLoginRefreshEvent : AccountLoginEvent {
  static constexpr std::string_view kTypeName = "AccountLoginRefreshEvent";
};

// The login button, or Enter in either field: the typed e-mail and password.
struct LoginAccountLoginEvent : AccountLoginEvent {
  static constexpr std::string_view kTypeName = "LoginAccountLoginEvent";
};

// The test account of test-service builds.
struct TestLoginEvent : AccountLoginEvent {
  static constexpr std::string_view kTypeName = "TestLoginEvent";
};
