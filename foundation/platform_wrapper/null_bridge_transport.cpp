#include "foundation/platform_wrapper/null_bridge_transport.h"

namespace platform_wrapper {

void NullBridgeTransport::send(const std::string&, std::vector<std::uint8_t>, native_plugin::BinaryReply reply) {
  if (reply) reply({});
}

void NullBridgeTransport::setMessageHandler(const std::string&, native_plugin::BinaryMessageHandler) {}

}  // namespace platform_wrapper
