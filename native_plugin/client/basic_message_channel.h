#pragma once

#include <string>

#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/channel_value.h"

namespace native_plugin {

// A named channel of single values with the standard message codec; used here to send only.
class BasicMessageChannel {
 public:
  BasicMessageChannel(BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return name_; }
  void send(const ChannelValue& value);

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace native_plugin
