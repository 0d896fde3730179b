#include "app/grpc/grpc_channel.h"

#include <chrono>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

namespace ps_link {

grpc::ChannelArguments grpcChannelArguments() {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, kChannelIdleTimeoutMs);
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, kChannelMinReconnectBackoffMs);
  args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, kChannelConnectTimeoutMs);
  args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, kChannelMaxReconnectBackoffMs);
  return args;
}

void keepCallbackQueueForProcess() {
  static const bool kept = [] {
    // Deliberately never freed: the whole point is that this channel outlives every other one.
    struct Keeper {
      std::shared_ptr<grpc::Channel> channel = grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials());
      grpc::GenericStub stub{channel};
      grpc::ClientContext context;
      grpc::Slice empty{std::string()};
      grpc::ByteBuffer request{&empty, 1};
      grpc::ByteBuffer response;
    };
    auto* keeper = new Keeper();
    // Its deadline has passed, so the call ends at once without a connection; making it is what ties
    // the shared queue to the channel.
    keeper->context.set_deadline(std::chrono::system_clock::now());
    keeper->stub.UnaryCall(&keeper->context, "/lumetra.Keep/Queue", grpc::StubOptions(), &keeper->request,
                           &keeper->response, [](const grpc::Status&) {});
    return true;
  }();
  (void)kept;
}

std::shared_ptr<grpc::Channel> NewGrpcChannel(const QString& host, int port, std::optional<int> maxMessageBytes) {
  keepCallbackQueueForProcess();
  const std::string target = QStringLiteral("%1:%2").arg(host).arg(port).toStdString();
  grpc::ChannelArguments args = grpcChannelArguments();
  if (maxMessageBytes) {
    args.SetMaxReceiveMessageSize(*maxMessageBytes);
    args.SetMaxSendMessageSize(*maxMessageBytes);
  }
  return grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), args);
}

ChannelOpener grpcChannelOpener(const QString& host, int port, std::optional<int> maxMessageBytes) {
  return [host, port, maxMessageBytes] { return NewGrpcChannel(host, port, maxMessageBytes); };
}

}  // namespace ps_link
