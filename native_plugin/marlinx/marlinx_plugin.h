#pragma once

#include <memory>

#include "native_plugin/client/method_call.h"
#include "native_plugin/client/method_result.h"
#include "native_plugin/client/plugin.h"
#include "native_plugin/client/plugin_registrar.h"

namespace marlinx {

// The native side of the "marlinx" channel: answers "getPlatformVersion" and nothing else.
class MarlinxPlugin : public native_plugin::Plugin {
 public:
  static void RegisterWithRegistrar(native_plugin::PluginRegistrar* registrar);

  MarlinxPlugin();
  ~MarlinxPlugin() override;

  void HandleMethodCall(const native_plugin::MethodCall& call, std::unique_ptr<native_plugin::MethodResult> result);
};

}  // namespace marlinx
