#pragma once

#include "native_plugin/client/binary_messenger.h"

namespace platform_wrapper {

// The desktop's bridge transport: no native host listens, so sends go nowhere (a wanted reply comes
// back empty at once) and no call ever arrives.
class NullBridgeTransport : public native_plugin::BinaryMessenger {
 public:
  void send(const std::string& channel, std::vector<std::uint8_t> message,
            native_plugin::BinaryReply reply = nullptr) override;
  void setMessageHandler(const std::string& channel, native_plugin::BinaryMessageHandler handler) override;
};

}  // namespace platform_wrapper
