#pragma once

#include <memory>
#include <vector>

#include "native_plugin/client/api_binary_messenger.h"
#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/plugin.h"
#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

namespace native_plugin {

// The plug-in side's object for one registrar handle: its messenger and the plug-ins handed to it.
class PluginRegistrar {
 public:
  explicit PluginRegistrar(LumetraPluginRegistrarRef handle);
  ~PluginRegistrar();
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  LumetraPluginRegistrarRef handle() const { return handle_; }
  BinaryMessenger* messenger() { return &messenger_; }

  // Takes ownership; the plug-in lives until this registrar is destroyed.
  void addPlugin(std::unique_ptr<Plugin> plugin);
  std::size_t pluginCount() const { return plugins_.size(); }

 private:
  LumetraPluginRegistrarRef handle_;
  // Declared first so it goes last: handlers are removed before the plug-ins they point at die.
  std::vector<std::unique_ptr<Plugin>> plugins_;
  ApiBinaryMessenger messenger_;
};

}  // namespace native_plugin
