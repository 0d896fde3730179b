/*
 * Encodes method calls and reply envelopes on top of StandardCodec, and decodes them back
 * strictly. A call is two values back to back (name, arguments). A reply starts with one envelope
 * byte that decides how many values follow. Every decoder ends with expectEnd, so bytes left after
 * the last value are a CodecError, not ignored.
 */
#include "native_plugin/client/standard_method_codec.h"

#include <utility>

#include "native_plugin/client/standard_codec.h"

namespace native_plugin {
namespace {
constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;

// Reads one whole codec value and keeps it only if it holds a string; `what` names the field in
// the error, e.g. "error code is not text".
std::string readText(ByteReader& in, const char* what) {
  ChannelValue value = StandardCodec::read(in);
  auto* text = value.getIf<std::string>();
  if (!text) throw CodecError(std::string(what) + " is not text");
  return std::move(*text);
}
}  // namespace

std::vector<std::uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  ByteWriter out;
  StandardCodec::write(out, ChannelValue(call.method));
  StandardCodec::write(out, call.arguments);
  return out.take();
}

MethodCall StandardMethodCodec::decodeMethodCall(const std::vector<std::uint8_t>& bytes) {
  ByteReader in(bytes);
  MethodCall call;
  call.method = readText(in, "method name");
  call.arguments = StandardCodec::read(in);
  in.expectEnd();
  return call;
}

std::vector<std::uint8_t> StandardMethodCodec::encodeSuccessEnvelope(const ChannelValue& value) {
  ByteWriter out;
  out.putByte(kSuccessEnvelope);
  StandardCodec::write(out, value);
  return out.take();
}

std::vector<std::uint8_t> StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::string& message,
                                                                   const ChannelValue& details) {
  ByteWriter out;
  out.putByte(kErrorEnvelope);
  StandardCodec::write(out, ChannelValue(code));
  // An empty message is sent as null; decodeEnvelope turns null back into an empty errorMessage,
  // so the two agree.
  StandardCodec::write(out, message.empty() ? ChannelValue() : ChannelValue(message));
  StandardCodec::write(out, details);
  return out.take();
}

MethodReply StandardMethodCodec::decodeEnvelope(const std::vector<std::uint8_t>& bytes) {
  MethodReply reply;
  // No bytes at all means nobody answered; the default-constructed reply already has kind
  // notImplemented.
  if (bytes.empty()) return reply;
  ByteReader in(bytes);
  const std::uint8_t kind = in.byte();
  if (kind == kSuccessEnvelope) {
    reply.kind = MethodReply::Kind::success;
    reply.value = StandardCodec::read(in);
  } else if (kind == kErrorEnvelope) {
    reply.kind = MethodReply::Kind::error;
    reply.errorCode = readText(in, "error code");
    ChannelValue message = StandardCodec::read(in);
    if (auto* text = message.getIf<std::string>()) {
      reply.errorMessage = std::move(*text);
    } else if (!message.isNull()) {
      throw CodecError("error message is neither text nor null");
    }
    reply.errorDetails = StandardCodec::read(in);
  } else {
    throw CodecError("unknown envelope " + std::to_string(kind));
  }
  in.expectEnd();
  return reply;
}

}  // namespace native_plugin
