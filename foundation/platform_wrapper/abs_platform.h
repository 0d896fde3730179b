#pragma once

#include <memory>
#include <string_view>

#include "foundation/platform_wrapper/abs_bridge_caller.h"
#include "foundation/platform_wrapper/platform_apis.h"
#include "foundation/platform_wrapper/platform_messenger.h"
#include "foundation/platform_wrapper/platforms.h"
#include "native_plugin/client/binary_messenger.h"

namespace platform_wrapper {

// The window's platform object: which platform it runs on, its native services and the bridge.
// The application's subclass answers the two hooks.
class AbsPlatform {
 public:
  static constexpr std::string_view kTypeName = "AbsPlatform";

  // `transport` carries the bridge's channels; the silent desktop one when none is given.
  explicit AbsPlatform(std::shared_ptr<native_plugin::BinaryMessenger> transport = nullptr,
                       HostOs hostOs = currentHostOs());
  virtual ~AbsPlatform();
  AbsPlatform(const AbsPlatform&) = delete;
  AbsPlatform& operator=(const AbsPlatform&) = delete;

  virtual Platforms currentPlatform() = 0;
  virtual std::shared_ptr<AbsBridgeCaller> createBridgeCaller() = 0;

  // Asks the hooks, opens the bridge, corrects the platform to what really runs and picks the services.
  void init();
  bool isMobilePlatform() const;

  Platforms platform = Platforms::web;
  std::shared_ptr<PlatformApis> apis;
  std::unique_ptr<PlatformMessenger> messenger;

 private:
  std::shared_ptr<native_plugin::BinaryMessenger> transport_;
  HostOs hostOs_;
};

}  // namespace platform_wrapper
