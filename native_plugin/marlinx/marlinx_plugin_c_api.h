#pragma once

#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

#if defined(_WIN32)
#define MARLINX_PLUGIN_EXPORT __declspec(dllexport)
#else
#define MARLINX_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The library's one entry point: registers the "marlinx" channel handler with the host's registrar.
MARLINX_PLUGIN_EXPORT void MarlinxPluginCApiRegisterWithRegistrar(LumetraPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
