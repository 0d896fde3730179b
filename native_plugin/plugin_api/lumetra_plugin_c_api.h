#pragma once

// The window runner's plug-in interface as plain C, so a plug-in library built apart from the
// program (another compiler, another C++ runtime) can still register with it. Handles are opaque;
// every message crosses as bytes of the standard codec.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(LUMETRA_PLUGIN_RUNTIME_BUILD)
#define LUMETRA_PLUGIN_API __declspec(dllexport)
#else
#define LUMETRA_PLUGIN_API __declspec(dllimport)
#endif
#else
#define LUMETRA_PLUGIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LumetraPluginEngine* LumetraPluginEngineRef;
typedef struct LumetraPluginRegistrar* LumetraPluginRegistrarRef;
typedef struct LumetraMessenger* LumetraMessengerRef;

// How a sent message's reply callback ends: with the receiver's answer (an empty answer means
// nobody handled the message), or abandoned because the engine shut down before any answer came.
typedef enum LumetraReplyStatus {
  LumetraReplyAnswered = 0,
  LumetraReplyAbandoned = 1,
} LumetraReplyStatus;

// A message as a channel handler receives it. The bytes are valid only during the callback;
// the response id stays valid until it is answered once.
typedef struct LumetraChannelMessage {
  size_t structSize;
  const char* channel;
  const uint8_t* message;
  size_t messageSize;
  uint64_t responseId;
} LumetraChannelMessage;

typedef void (*LumetraMessageCallback)(LumetraMessengerRef messenger, const LumetraChannelMessage* message,
                                       void* userData);
// Called exactly once per sent message; `data` is valid only during the call.
typedef void (*LumetraReplyCallback)(LumetraReplyStatus status, const uint8_t* data, size_t size, void* userData);
// Called once, just before the registrar goes away, so the plug-in side can drop what it keeps for it.
typedef void (*LumetraRegistrarDestroyedCallback)(LumetraPluginRegistrarRef registrar);

// --- used by plug-ins ---

LUMETRA_PLUGIN_API LumetraMessengerRef LumetraPluginRegistrarGetMessenger(LumetraPluginRegistrarRef registrar);
LUMETRA_PLUGIN_API void LumetraPluginRegistrarSetDestroyedCallback(LumetraPluginRegistrarRef registrar,
                                                                   LumetraRegistrarDestroyedCallback callback);

// Installs (or with a null callback removes) the handler of one channel; a later call replaces it.
LUMETRA_PLUGIN_API void LumetraMessengerSetCallback(LumetraMessengerRef messenger, const char* channel,
                                                    LumetraMessageCallback callback, void* userData);
// Answers a received message. False when the id is unknown or was already answered.
LUMETRA_PLUGIN_API bool LumetraMessengerSendResponse(LumetraMessengerRef messenger, uint64_t responseId,
                                                     const uint8_t* data, size_t size);
// Sends a message to a channel's handler. Without a handler the reply comes at once, empty, and the
// call answers false. `reply` may be null when no answer is wanted.
LUMETRA_PLUGIN_API bool LumetraMessengerSend(LumetraMessengerRef messenger, const char* channel, const uint8_t* data,
                                             size_t size, LumetraReplyCallback reply, void* userData);

// --- used by the host program ---

LUMETRA_PLUGIN_API LumetraPluginEngineRef LumetraPluginEngineCreate(void);
// Destroys the registrars (newest first, each telling its plug-in side), abandons unanswered
// replies, then the messenger.
LUMETRA_PLUGIN_API void LumetraPluginEngineDestroy(LumetraPluginEngineRef engine);
LUMETRA_PLUGIN_API LumetraMessengerRef LumetraPluginEngineGetMessenger(LumetraPluginEngineRef engine);
// The registrar for one plug-in name, made on first request.
LUMETRA_PLUGIN_API LumetraPluginRegistrarRef LumetraPluginEngineGetRegistrar(LumetraPluginEngineRef engine,
                                                                             const char* pluginName);

#ifdef __cplusplus
}
#endif
