#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native_plugin/client/channel_value.h"
#include "native_plugin/client/method_call.h"

namespace native_plugin {

// What came back for a method call. An empty reply means nobody implements the method.
struct MethodReply {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  ChannelValue value;  // success
  std::string errorCode;
  std::string errorMessage;  // empty when the error carried none
  ChannelValue errorDetails;
};

// The standard method codec: a call is the method name then the arguments; an answer is a success
// envelope (0, value), an error envelope (1, code, message or null, details) or no bytes at all.
class StandardMethodCodec {
 public:
  static std::vector<std::uint8_t> encodeMethodCall(const MethodCall& call);
  // Throws CodecError when the bytes are not exactly one call.
  static MethodCall decodeMethodCall(const std::vector<std::uint8_t>& bytes);

  static std::vector<std::uint8_t> encodeSuccessEnvelope(const ChannelValue& value = ChannelValue());
  static std::vector<std::uint8_t> encodeErrorEnvelope(const std::string& code, const std::string& message = {},
                                                       const ChannelValue& details = ChannelValue());
  // Empty bytes are the not-implemented answer; throws CodecError for anything malformed.
  static MethodReply decodeEnvelope(const std::vector<std::uint8_t>& bytes);
};

}  // namespace native_plugin
