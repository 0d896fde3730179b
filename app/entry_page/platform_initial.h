#pragma once

#include <functional>
#include <memory>

#include "foundation/platform_wrapper/abs_bridge_caller.h"
#include "foundation/platform_wrapper/abs_platform.h"
#include "foundation/platform_wrapper/ad_key_value_store.h"

namespace platform {

// Handles the native side's calls of the bridge. None arrive on the desktop.
class PlatformCaller : public platform_wrapper::AbsBridgeCaller {
 public:
  bool hasCaller(const QString& method, const QString& data) override;
  void handleResp(const QString& method, const QString& data);
  void onBackPressed();

  bool isQuitDialogShowing = false;

  // Shows the quit dialog; the dialog clears the flag through the caller it is given.
  static void setQuitDialogPresenter(std::function<void(PlatformCaller&)> presenter);
};

// The application's platform object.
class PlatformInitial : public platform_wrapper::AbsPlatform {
 public:
  explicit PlatformInitial(std::shared_ptr<native_plugin::BinaryMessenger> transport = nullptr,
                           platform_wrapper::HostOs hostOs = platform_wrapper::currentHostOs());
  platform_wrapper::Platforms currentPlatform() override;
  std::shared_ptr<platform_wrapper::AbsBridgeCaller> createBridgeCaller() override;

 private:
  platform_wrapper::HostOs hostOs_;
};

// The ad reporter's entries live in the window's key-value store.
class SpAdKeyValueStore : public platform_wrapper::AdKeyValueStore {
 public:
  std::optional<QString> getText(const QString& key) override;
  void setText(const QString& key, const QString& value) override;
};

// Creates the platform object, runs its init and registers it (with the ad store it needs).
void registerPlatform();

}  // namespace platform
