#include "native_plugin/client/basic_message_channel.h"

#include <utility>

#include "native_plugin/client/standard_codec.h"

namespace native_plugin {

BasicMessageChannel::BasicMessageChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void BasicMessageChannel::send(const ChannelValue& value) { messenger_.send(name_, StandardCodec::encode(value)); }

}  // namespace native_plugin
