#include "native_plugin/client/plugin_registrar.h"

#include <utility>

namespace native_plugin {

PluginRegistrar::PluginRegistrar(LumetraPluginRegistrarRef handle)
    : handle_(handle), messenger_(LumetraPluginRegistrarGetMessenger(handle)) {}

PluginRegistrar::~PluginRegistrar() = default;

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) {
  if (plugin) plugins_.push_back(std::move(plugin));
}

}  // namespace native_plugin
