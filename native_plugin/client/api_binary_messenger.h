#pragma once

#include <map>
#include <memory>
#include <string>

#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

namespace native_plugin {

// A BinaryMessenger over the plug-in interface's C messenger. It keeps the handlers it installs and
// removes them when it goes, so the C side never calls into freed memory.
class ApiBinaryMessenger : public BinaryMessenger {
 public:
  explicit ApiBinaryMessenger(LumetraMessengerRef messenger);
  ~ApiBinaryMessenger() override;
  ApiBinaryMessenger(const ApiBinaryMessenger&) = delete;
  ApiBinaryMessenger& operator=(const ApiBinaryMessenger&) = delete;

  void send(const std::string& channel, std::vector<std::uint8_t> message, BinaryReply reply = nullptr) override;
  void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

  LumetraMessengerRef handle() const { return messenger_; }

 private:
  struct HandlerSlot;
  static void onMessage(LumetraMessengerRef messenger, const LumetraChannelMessage* message, void* userData);
  static void onReply(LumetraReplyStatus status, const uint8_t* data, size_t size, void* userData);

  LumetraMessengerRef messenger_;
  std::map<std::string, std::unique_ptr<HandlerSlot>> handlers_;
};

}  // namespace native_plugin
