#include "native_plugin/client/method_channel.h"

#include <utility>

#include "native_plugin/client/standard_codec.h"
#include "native_plugin/client/standard_method_codec.h"

namespace native_plugin {
namespace {

// The receiving side's result: each answer becomes an envelope sent back over the messenger.
class EnvelopeMethodResult : public MethodResult {
 public:
  explicit EnvelopeMethodResult(ReplySender reply) : reply_(std::move(reply)) {}
  ~EnvelopeMethodResult() override {
    if (!isAnswered()) notImplemented();
  }

 protected:
  void onSuccess(const ChannelValue& value) override { reply_(StandardMethodCodec::encodeSuccessEnvelope(value)); }
  void onError(const std::string& code, const std::string& message, const ChannelValue& details) override {
    reply_(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
  }
  void onNotImplemented() override { reply_({}); }

 private:
  ReplySender reply_;
};

}  // namespace

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    messenger_.setMessageHandler(name_, nullptr);
    return;
  }
  messenger_.setMessageHandler(
      name_, [handler = std::move(handler)](const std::vector<std::uint8_t>& message, ReplySender reply) {
        MethodCall call;
        try {
          call = StandardMethodCodec::decodeMethodCall(message);
        } catch (const CodecError& e) {
          reply(StandardMethodCodec::encodeErrorEnvelope("malformed_method_call", e.what()));
          return;
        }
        handler(call, std::make_unique<EnvelopeMethodResult>(std::move(reply)));
      });
}

void MethodChannel::invokeMethod(const std::string& method, ChannelValue arguments,
                                 std::unique_ptr<MethodResult> result) {
  auto bytes = StandardMethodCodec::encodeMethodCall({method, std::move(arguments)});
  if (!result) {
    messenger_.send(name_, std::move(bytes));
    return;
  }
  std::shared_ptr<MethodResult> shared(std::move(result));
  messenger_.send(name_, std::move(bytes), [shared](std::vector<std::uint8_t> reply) {
    MethodReply decoded;
    try {
      decoded = StandardMethodCodec::decodeEnvelope(reply);
    } catch (const CodecError& e) {
      shared->error("malformed_reply", e.what());
      return;
    }
    switch (decoded.kind) {
      case MethodReply::Kind::success:
        shared->success(decoded.value);
        break;
      case MethodReply::Kind::error:
        shared->error(decoded.errorCode, decoded.errorMessage, decoded.errorDetails);
        break;
      case MethodReply::Kind::notImplemented:
        shared->notImplemented();
        break;
    }
  });
}

}  // namespace native_plugin
