#pragma once

#include <memory>
#include <string>

#include <QString>

#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

namespace native_plugin {

class ApiBinaryMessenger;

// The window's side of the plug-in interface: the engine whose messenger carries the native
// channels, and the registrars handed to plug-in libraries. One per window.
class PluginHost {
 public:
  PluginHost();
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  static PluginHost& current();

  // The registrar a plug-in library registers with, made on first request.
  LumetraPluginRegistrarRef registrarFor(const std::string& pluginName);
  // The program's end of the channels that plug-ins serve.
  BinaryMessenger& messenger();

 private:
  LumetraPluginEngineRef engine_;
  std::unique_ptr<ApiBinaryMessenger> messenger_;
};

// Loads the program's native plug-in libraries from `dir` (beside the executable) and registers each
// with this window's host. A library that is missing or lacks its entry point is logged and skipped;
// answers whether every library was registered.
bool loadNativePlugins(const QString& dir);

}  // namespace native_plugin
