#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/channel_value.h"
#include "native_plugin/client/standard_codec.h"
#include "native_plugin/client/standard_method_codec.h"

// The native host of the bridge, played by a test: keeps what the program sends and delivers calls
// as the host would, as bytes of the standard method codec.
class FakeBridgeTransport : public native_plugin::BinaryMessenger {
 public:
  struct Sent {
    std::string channel;
    std::vector<std::uint8_t> bytes;
  };

  void send(const std::string& channel, std::vector<std::uint8_t> message, native_plugin::BinaryReply reply) override {
    sent.push_back({channel, std::move(message)});
    if (reply) reply({});
  }

  void setMessageHandler(const std::string& channel, native_plugin::BinaryMessageHandler handler) override {
    if (handler) {
      handlers[channel] = std::move(handler);
    } else {
      handlers.erase(channel);
    }
  }

  // The JSON texts sent on a basic message channel, in order.
  std::vector<std::string> sentTexts(const std::string& channel) const {
    std::vector<std::string> texts;
    for (const auto& s : sent) {
      if (s.channel != channel) continue;
      const auto value = native_plugin::StandardCodec::decode(s.bytes);
      if (const auto* text = value.getIf<std::string>()) texts.push_back(*text);
    }
    return texts;
  }

  // A call from the native side; answers what the program replied (not implemented when no handler).
  native_plugin::MethodReply call(const std::string& channel, const std::string& method,
                                  native_plugin::ChannelValue arguments) {
    auto it = handlers.find(channel);
    if (it == handlers.end()) return {};
    std::optional<std::vector<std::uint8_t>> answer;
    auto handler = it->second;
    handler(native_plugin::StandardMethodCodec::encodeMethodCall({method, std::move(arguments)}),
            [&answer](std::vector<std::uint8_t> bytes) {
              if (answer) return false;
              answer = std::move(bytes);
              return true;
            });
    return native_plugin::StandardMethodCodec::decodeEnvelope(answer.value_or(std::vector<std::uint8_t>{}));
  }

  std::vector<Sent> sent;
  std::map<std::string, native_plugin::BinaryMessageHandler> handlers;
};
