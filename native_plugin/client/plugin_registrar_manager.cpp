#include "native_plugin/client/plugin_registrar_manager.h"

namespace native_plugin {

PluginRegistrarManager& PluginRegistrarManager::getInstance() {
  // Never destroyed: at process exit the host's engine may still hold registrars whose teardown
  // would otherwise race this library's static destructors.
  static auto* instance = new PluginRegistrarManager();
  return *instance;
}

PluginRegistrar* PluginRegistrarManager::getRegistrar(LumetraPluginRegistrarRef handle) {
  if (!handle) return nullptr;
  auto it = registrars_.find(handle);
  if (it != registrars_.end()) return it->second.get();
  auto registrar = std::make_unique<PluginRegistrar>(handle);
  PluginRegistrar* raw = registrar.get();
  registrars_.emplace(handle, std::move(registrar));
  LumetraPluginRegistrarSetDestroyedCallback(handle, &onRegistrarDestroyed);
  return raw;
}

void PluginRegistrarManager::onRegistrarDestroyed(LumetraPluginRegistrarRef handle) {
  getInstance().registrars_.erase(handle);
}

}  // namespace native_plugin
