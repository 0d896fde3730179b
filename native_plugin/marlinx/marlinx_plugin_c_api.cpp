/*
 * Exported C entry point: maps the host's C registrar handle to the C++ registrar and registers
 * the marlinx plug-in with it.
 */
#include "native_plugin/marlinx/marlinx_plugin_c_api.h"

#include "native_plugin/client/plugin_registrar_manager.h"
#include "native_plugin/marlinx/marlinx_plugin.h"

void MarlinxPluginCApiRegisterWithRegistrar(LumetraPluginRegistrarRef registrar) {
  marlinx::MarlinxPlugin::RegisterWithRegistrar(
      native_plugin::PluginRegistrarManager::getInstance().getRegistrar(registrar));
}
