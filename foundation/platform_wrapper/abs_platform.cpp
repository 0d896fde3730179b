#include "foundation/platform_wrapper/abs_platform.h"

#include <utility>

#include "foundation/platform_wrapper/null_bridge_transport.h"

namespace platform_wrapper {

AbsPlatform::AbsPlatform(std::shared_ptr<native_plugin::BinaryMessenger> transport, HostOs hostOs)
    : transport_(transport ? std::move(transport) : std::make_shared<NullBridgeTransport>()), hostOs_(hostOs) {}

AbsPlatform::~AbsPlatform() {
  // The services point at the messenger, and the messenger's handler sits on the transport.
  apis.reset();
  messenger.reset();
}

void AbsPlatform::init() {
  platform = currentPlatform();
  // The old bridge goes first: its teardown removes the channel handler the new one installs.
  apis.reset();
  messenger.reset();
  messenger = std::make_unique<PlatformMessenger>(createBridgeCaller(), *transport_);
  platform = correctPlatform(platform, hostOs_);
  if (isMobilePlatform()) {
    apis = std::make_shared<MobileApis>(*messenger);
  } else {
    apis = std::make_shared<WebApis>();
  }
}

bool AbsPlatform::isMobilePlatform() const {
  return isMobileValue(platform) && (hostOs_ == HostOs::android || hostOs_ == HostOs::ios);
}

}  // namespace platform_wrapper
