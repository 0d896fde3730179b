#pragma once

#include <string>

#include <QCoroTask>

#include "native_plugin/client/channel_value.h"
#include "native_plugin/client/method_channel.h"

namespace marlinx {

// Invokes a method on a native channel and completes with the success value. A native error or a
// not-implemented answer completes it with ChannelCallError. The channel need only live until the
// call is sent; the answer may come at once or later.
QCoro::Task<native_plugin::ChannelValue> invokeMethodAsync(native_plugin::MethodChannel& channel, std::string method,
                                                           native_plugin::ChannelValue arguments);

}  // namespace marlinx
