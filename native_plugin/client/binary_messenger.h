#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace native_plugin {

// The answer to a sent message; empty when nobody handled it.
using BinaryReply = std::function<void(std::vector<std::uint8_t> reply)>;
// Answers one received message; a second answer is refused (false).
using ReplySender = std::function<bool(std::vector<std::uint8_t> reply)>;
using BinaryMessageHandler = std::function<void(const std::vector<std::uint8_t>& message, ReplySender reply)>;

// Raw bytes by channel name, both ways. The plug-in interface's messenger is one; tests and the
// desktop's silent native bridge supply others.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  virtual void send(const std::string& channel, std::vector<std::uint8_t> message, BinaryReply reply = nullptr) = 0;
  // Installs, replaces, or with an empty handler removes, the handler of a channel.
  virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace native_plugin
