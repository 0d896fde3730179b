/*
 * Connects the "marlinx" method channel to a MarlinxPlugin handed over to the registrar, and
 * answers its calls: "getPlatformVersion" gets the probed Windows text, and every other method
 * gets notImplemented.
 */
#include "native_plugin/marlinx/marlinx_plugin.h"

#include <utility>

#include "native_plugin/client/method_channel.h"
#include "native_plugin/marlinx/version_probe.h"

namespace marlinx {

void MarlinxPlugin::RegisterWithRegistrar(native_plugin::PluginRegistrar* registrar) {
  // Without a registrar nothing is made or registered.
  if (!registrar) return;
  auto channel = std::make_unique<native_plugin::MethodChannel>(*registrar->messenger(), "marlinx");
  auto plugin = std::make_unique<MarlinxPlugin>();
  // Not owning: the registrar keeps the plug-in and removes this handler before destroying it.
  channel->setMethodCallHandler([pluginPointer = plugin.get()](const native_plugin::MethodCall& call,
                                                               std::unique_ptr<native_plugin::MethodResult> result) {
    pluginPointer->HandleMethodCall(call, std::move(result));
  });
  registrar->addPlugin(std::move(plugin));
}

MarlinxPlugin::MarlinxPlugin() = default;

MarlinxPlugin::~MarlinxPlugin() = default;

void MarlinxPlugin::HandleMethodCall(const native_plugin::MethodCall& call,
                                     std::unique_ptr<native_plugin::MethodResult> result) {
  if (call.method != "getPlatformVersion") {
    result->notImplemented();
    return;
  }
  // A fresh probe on each call; off Windows it reaches no version, so the answer is just "Windows
  // ".
  const auto probe = makeSystemVersionProbe();
  result->success(platformVersionText(*probe));
}

}  // namespace marlinx
