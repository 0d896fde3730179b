#pragma once

#include <string>

#include "native_plugin/client/channel_value.h"

namespace native_plugin {

// A call on a method channel: the method's name and its arguments (any value, null when none).
struct MethodCall {
  std::string method;
  ChannelValue arguments;
};

}  // namespace native_plugin
