#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QString>

#include "foundation/platform_wrapper/abs_bridge_caller.h"
#include "foundation/platform_wrapper/bridge_callback.h"
#include "native_plugin/client/basic_message_channel.h"
#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/method_call.h"
#include "native_plugin/client/method_channel.h"

namespace platform_wrapper {

// The native JSON bridge: our calls go out as JSON texts on "BRIDGE_MESSAGE_CHANNEL"; the native side's
// calls and its answers to ours come in on "BRIDGE_METHOD_CHANNEL", answers matched by call id.
class PlatformMessenger {
 public:
  static constexpr const char* kMessageChannelName = "BRIDGE_MESSAGE_CHANNEL";
  static constexpr const char* kMethodChannelName = "BRIDGE_METHOD_CHANNEL";

  // Opens both channels on `transport` (which must outlive this) and handles incoming calls with `caller`.
  PlatformMessenger(std::shared_ptr<AbsBridgeCaller> caller, native_plugin::BinaryMessenger& transport);
  ~PlatformMessenger();
  PlatformMessenger(const PlatformMessenger&) = delete;
  PlatformMessenger& operator=(const PlatformMessenger&) = delete;

  const QString messageChannelName = QString::fromLatin1(kMessageChannelName);
  const QString methodChannelName = QString::fromLatin1(kMethodChannelName);

  // Sends a call; returns at once. The callback (may be empty) waits for the answer to the call's id,
  // for the life of the window if none comes. Answers the call id.
  QString send(const QString& method, const QString& params, std::function<void(const QString&)> callback);

  // One incoming call. Throws for an answer without "#"; the native side then gets an error answer.
  void handleResp(AbsBridgeCaller& caller, const native_plugin::MethodCall& call);

  static QString unescape(const QString& text);

  bool isPending(const QString& id) const { return pendingCallbacks_.count(id) > 0; }
  std::size_t pendingCount() const { return pendingCallbacks_.size(); }

 private:
  native_plugin::BasicMessageChannel messageChannel_;
  native_plugin::MethodChannel methodChannel_;
  std::map<QString, BridgeCallback> pendingCallbacks_;
  int callCount_ = 0;
  std::shared_ptr<AbsBridgeCaller> caller_;
};

}  // namespace platform_wrapper
