#include "foundation/marlinx/marlinx_platform.h"

#include <utility>

#include "foundation/base/window_scope.h"
#include "foundation/marlinx/method_channel_marlinx.h"
#include "native_plugin/host/plugin_host.h"

namespace marlinx {
namespace {
struct MarlinxSlot {
  std::shared_ptr<MarlinxPlatform> instance;
};

MarlinxSlot& slot() {
  // The host first, so the window destroys it after the channel that points at its messenger.
  native_plugin::PluginHost::current();
  return base::WindowScope::current().slot<MarlinxSlot>();
}
}  // namespace

MarlinxPlatform& MarlinxPlatform::instance() { return *sharedInstance(); }

std::shared_ptr<MarlinxPlatform> MarlinxPlatform::sharedInstance() {
  auto& s = slot();
  if (!s.instance)
    s.instance = std::make_shared<MethodChannelMarlinx>(native_plugin::PluginHost::current().messenger());
  return s.instance;
}

void MarlinxPlatform::setInstance(std::shared_ptr<MarlinxPlatform> instance) {
  if (instance) slot().instance = std::move(instance);
}

}  // namespace marlinx
