/*
 * Owns one plug-in engine per window, wraps the engine's C messenger for the program's channels,
 * and loads the libraries listed in kLibraries. Each library is loaded with QLibrary from `dir`.
 * Its C entry point is resolved by name and called with the registrar named after the library
 * file. A failure at either step is logged and marks the result false, but the loop goes on to the
 * next library.
 */
#include "native_plugin/host/plugin_host.h"

#include <QDir>
#include <QLibrary>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "native_plugin/client/api_binary_messenger.h"

namespace native_plugin {
namespace {
using RegisterWithRegistrar = void (*)(LumetraPluginRegistrarRef);

struct NativePluginLibrary {
  const char* fileName;
  const char* entryPoint;
};

// Each entry's fileName is used twice: as the library to load from the directory and as the
// registrar name passed to the engine.
constexpr NativePluginLibrary kLibraries[] = {
    {"marlinx_plugin", "MarlinxPluginCApiRegisterWithRegistrar"},
};
}  // namespace

PluginHost::PluginHost()
    : engine_(LumetraPluginEngineCreate()),
      messenger_(std::make_unique<ApiBinaryMessenger>(LumetraPluginEngineGetMessenger(engine_))) {}

// The messenger wrapper is dropped before the engine it points into is destroyed; destroying the
// engine also ends its registrars and abandons unanswered replies.
PluginHost::~PluginHost() {
  messenger_.reset();
  LumetraPluginEngineDestroy(engine_);
}

PluginHost& PluginHost::current() { return base::WindowScope::current().slot<PluginHost>(); }

LumetraPluginRegistrarRef PluginHost::registrarFor(const std::string& pluginName) {
  return LumetraPluginEngineGetRegistrar(engine_, pluginName.c_str());
}

BinaryMessenger& PluginHost::messenger() { return *messenger_; }

bool loadNativePlugins(const QString& dir) {
  bool allLoaded = true;
  for (const auto& entry : kLibraries) {
    const QString fileName = QString::fromLatin1(entry.fileName);
    // Never unloaded: the host's registrars call back into the library until the window ends.
    QLibrary library(QDir(dir).filePath(fileName));
    if (!library.load()) {
      LogX::w(QStringLiteral("native plug-in %1 not loaded: %2").arg(fileName, library.errorString()));
      allLoaded = false;
      continue;
    }
    auto registerWithRegistrar = reinterpret_cast<RegisterWithRegistrar>(library.resolve(entry.entryPoint));
    if (!registerWithRegistrar) {
      LogX::w(QStringLiteral("native plug-in %1 has no entry point %2")
                  .arg(fileName, QString::fromLatin1(entry.entryPoint)));
      allLoaded = false;
      continue;
    }
    registerWithRegistrar(PluginHost::current().registrarFor(entry.fileName));
    LogX::i(QStringLiteral("native plug-in %1 registered").arg(fileName));
  }
  return allLoaded;
}

}  // namespace native_plugin
