// The host side of the plug-in interface: one messenger per engine, channel handlers by name,
// answers matched to their senders by id, and registrars that outlive nothing of their engine.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

struct LumetraMessenger {
  struct Handler {
    LumetraMessageCallback callback = nullptr;
    void* userData = nullptr;
  };
  struct PendingReply {
    LumetraReplyCallback callback = nullptr;
    void* userData = nullptr;
  };

  std::map<std::string, Handler> handlers;
  std::map<std::uint64_t, PendingReply> pending;
};

struct LumetraPluginRegistrar {
  LumetraPluginEngine* engine = nullptr;
  std::string name;
  LumetraRegistrarDestroyedCallback onDestroyed = nullptr;
};

struct LumetraPluginEngine {
  std::unique_ptr<LumetraMessenger> messenger = std::make_unique<LumetraMessenger>();
  std::vector<std::unique_ptr<LumetraPluginRegistrar>> registrars;
};

namespace {
// A plug-in may keep a result past its engine's end and answer it then. Messengers are therefore
// checked against the live ones, and response ids are unique across all engines of the process, so
// a late or repeated answer reaches nobody, not even a new messenger at the same address.
std::set<const LumetraMessenger*>& liveMessengers() {
  // Never destroyed: an engine may still be torn down during the process's own exit.
  static auto* live = new std::set<const LumetraMessenger*>();
  return *live;
}
std::uint64_t gNextResponseId = 1;

bool isLive(const LumetraMessenger* messenger) { return messenger && liveMessengers().count(messenger) > 0; }

void finishReply(const LumetraMessenger::PendingReply& reply, LumetraReplyStatus status, const uint8_t* data,
                 size_t size) {
  if (reply.callback) reply.callback(status, size ? data : nullptr, size, reply.userData);
}
}  // namespace

extern "C" {

LumetraMessengerRef LumetraPluginRegistrarGetMessenger(LumetraPluginRegistrarRef registrar) {
  if (!registrar || !registrar->engine) return nullptr;
  return registrar->engine->messenger.get();
}

void LumetraPluginRegistrarSetDestroyedCallback(LumetraPluginRegistrarRef registrar,
                                                LumetraRegistrarDestroyedCallback callback) {
  if (registrar) registrar->onDestroyed = callback;
}

void LumetraMessengerSetCallback(LumetraMessengerRef messenger, const char* channel, LumetraMessageCallback callback,
                                 void* userData) {
  if (!isLive(messenger) || !channel) return;
  if (callback) {
    messenger->handlers[channel] = {callback, userData};
  } else {
    messenger->handlers.erase(channel);
  }
}

bool LumetraMessengerSendResponse(LumetraMessengerRef messenger, uint64_t responseId, const uint8_t* data,
                                  size_t size) {
  if (!isLive(messenger)) return false;
  auto it = messenger->pending.find(responseId);
  if (it == messenger->pending.end()) return false;
  // Taken out before the callback runs: the sender may send again from inside it.
  const LumetraMessenger::PendingReply reply = it->second;
  messenger->pending.erase(it);
  finishReply(reply, LumetraReplyAnswered, data, data ? size : 0);
  return true;
}

bool LumetraMessengerSend(LumetraMessengerRef messenger, const char* channel, const uint8_t* data, size_t size,
                          LumetraReplyCallback reply, void* userData) {
  const LumetraMessenger::PendingReply pendingReply{reply, userData};
  if (!isLive(messenger) || !channel) {
    finishReply(pendingReply, LumetraReplyAnswered, nullptr, 0);
    return false;
  }
  auto handler = messenger->handlers.find(channel);
  if (handler == messenger->handlers.end()) {
    finishReply(pendingReply, LumetraReplyAnswered, nullptr, 0);
    return false;
  }
  // Copied: the handler may replace or remove itself while it runs.
  const LumetraMessenger::Handler target = handler->second;
  const std::uint64_t id = gNextResponseId++;
  messenger->pending.emplace(id, pendingReply);
  const LumetraChannelMessage message{sizeof(LumetraChannelMessage), channel, data, data ? size : 0, id};
  target.callback(messenger, &message, target.userData);
  return true;
}

LumetraPluginEngineRef LumetraPluginEngineCreate(void) {
  auto* engine = new LumetraPluginEngine();
  liveMessengers().insert(engine->messenger.get());
  return engine;
}

void LumetraPluginEngineDestroy(LumetraPluginEngineRef engine) {
  if (!engine) return;
  while (!engine->registrars.empty()) {
    LumetraPluginRegistrar* registrar = engine->registrars.back().get();
    if (registrar->onDestroyed) registrar->onDestroyed(registrar);
    engine->registrars.pop_back();
  }
  LumetraMessenger* messenger = engine->messenger.get();
  while (!messenger->pending.empty()) {
    const LumetraMessenger::PendingReply reply = messenger->pending.begin()->second;
    messenger->pending.erase(messenger->pending.begin());
    finishReply(reply, LumetraReplyAbandoned, nullptr, 0);
  }
  liveMessengers().erase(messenger);
  delete engine;
}

LumetraMessengerRef LumetraPluginEngineGetMessenger(LumetraPluginEngineRef engine) {
  return engine ? engine->messenger.get() : nullptr;
}

LumetraPluginRegistrarRef LumetraPluginEngineGetRegistrar(LumetraPluginEngineRef engine, const char* pluginName) {
  if (!engine || !pluginName) return nullptr;
  for (auto& registrar : engine->registrars) {
    if (registrar->name == pluginName) return registrar.get();
  }
  auto registrar = std::make_unique<LumetraPluginRegistrar>();
  registrar->engine = engine;
  registrar->name = pluginName;
  engine->registrars.push_back(std::move(registrar));
  return engine->registrars.back().get();
}

}  // extern "C"
