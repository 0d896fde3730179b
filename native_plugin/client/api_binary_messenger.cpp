#include "native_plugin/client/api_binary_messenger.h"

#include <utility>

namespace native_plugin {

struct ApiBinaryMessenger::HandlerSlot {
  BinaryMessageHandler handler;
};

ApiBinaryMessenger::ApiBinaryMessenger(LumetraMessengerRef messenger) : messenger_(messenger) {}

ApiBinaryMessenger::~ApiBinaryMessenger() {
  for (const auto& [channel, slot] : handlers_)
    LumetraMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
}

void ApiBinaryMessenger::send(const std::string& channel, std::vector<std::uint8_t> message, BinaryReply reply) {
  // Owned by the C side until its one reply call, which always comes (answered, unhandled or abandoned).
  auto* pending = reply ? new BinaryReply(std::move(reply)) : nullptr;
  LumetraMessengerSend(messenger_, channel.c_str(), message.data(), message.size(), pending ? &onReply : nullptr,
                       pending);
}

void ApiBinaryMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
  if (!handler) {
    LumetraMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
    handlers_.erase(channel);
    return;
  }
  auto slot = std::make_unique<HandlerSlot>();
  slot->handler = std::move(handler);
  LumetraMessengerSetCallback(messenger_, channel.c_str(), &onMessage, slot.get());
  handlers_[channel] = std::move(slot);
}

void ApiBinaryMessenger::onMessage(LumetraMessengerRef messenger, const LumetraChannelMessage* message,
                                   void* userData) {
  auto* slot = static_cast<HandlerSlot*>(userData);
  std::vector<std::uint8_t> bytes;
  if (message->message && message->messageSize) bytes.assign(message->message, message->message + message->messageSize);
  const std::uint64_t responseId = message->responseId;
  ReplySender reply = [messenger, responseId](std::vector<std::uint8_t> answer) {
    return LumetraMessengerSendResponse(messenger, responseId, answer.data(), answer.size());
  };
  // Copied so a handler that replaces itself does not destroy the function that is running.
  BinaryMessageHandler handler = slot->handler;
  handler(bytes, std::move(reply));
}

void ApiBinaryMessenger::onReply(LumetraReplyStatus status, const uint8_t* data, size_t size, void* userData) {
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(userData));
  // An abandoned message's sender is gone with its engine; only its closure is released.
  if (status != LumetraReplyAnswered) return;
  std::vector<std::uint8_t> bytes;
  if (data && size) bytes.assign(data, data + size);
  (*reply)(std::move(bytes));
}

}  // namespace native_plugin
