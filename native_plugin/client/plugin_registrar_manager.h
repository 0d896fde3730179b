#pragma once

#include <map>
#include <memory>

#include "native_plugin/client/plugin_registrar.h"
#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

namespace native_plugin {

// Keeps one PluginRegistrar per registrar handle for this plug-in library, made on first request and
// dropped (with the plug-ins it owns) when the host destroys the registrar.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager& getInstance();

  PluginRegistrar* getRegistrar(LumetraPluginRegistrarRef handle);
  std::size_t registrarCount() const { return registrars_.size(); }

 private:
  PluginRegistrarManager() = default;
  static void onRegistrarDestroyed(LumetraPluginRegistrarRef handle);

  std::map<LumetraPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace native_plugin
