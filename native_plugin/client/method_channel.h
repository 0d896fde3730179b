#pragma once

#include <functional>
#include <memory>
#include <string>

#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/channel_value.h"
#include "native_plugin/client/method_call.h"
#include "native_plugin/client/method_result.h"

namespace native_plugin {

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

// A named method channel with the standard method codec. The channel object is only a way in: the
// handler it installs lives with the messenger, so it stays after the channel object is gone.
class MethodChannel {
 public:
  MethodChannel(BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return name_; }

  // Each call reaches the handler with a result of its own. A result the handler lets go unanswered
  // answers not-implemented, so the caller is never left waiting. Bytes that are not a method call
  // never reach the handler; their sender gets an error answer.
  void setMethodCallHandler(MethodCallHandler handler);

  // The reply reaches `result` once: success, error, or not-implemented for an empty reply.
  // A reply that does not decode arrives as an error.
  void invokeMethod(const std::string& method, ChannelValue arguments, std::unique_ptr<MethodResult> result = nullptr);

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace native_plugin
