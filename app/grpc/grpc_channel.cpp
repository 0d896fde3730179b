#include "app/grpc/grpc_channel.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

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

std::shared_ptr<grpc::Channel> NewGrpcChannel(const QString& host, int port) {
  const std::string target = QStringLiteral("%1:%2").arg(host).arg(port).toStdString();
  return grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), grpcChannelArguments());
}

}  // namespace ps_link
