#pragma once

#include <memory>

#include <grpcpp/channel.h>
#include <grpcpp/support/channel_arguments.h>
#include <QString>

namespace ps_link {

inline constexpr int kChannelIdleTimeoutMs = 300 * 1000;
inline constexpr int kChannelMaxConnectionAgeMs = 3000 * 1000;
// Short so a command succeeds a second or two after Photoshop (and its plug-in) came up.
inline constexpr int kChannelMinReconnectBackoffMs = 100;
// gRPC also takes the minimum back-off as the time one connection attempt may take; a busy machine
// needs longer than the quick retry for the handshake, so that limit stays generous.
inline constexpr int kChannelConnectTimeoutMs = 20000;
inline constexpr int kChannelMaxReconnectBackoffMs = 1000;

// The options every channel of ours uses: plain text, no proxy (the peers are on this machine),
// idle connections closed after 300 s, a short reconnect back-off.
grpc::ChannelArguments grpcChannelArguments();

// A lazy channel to host:port: it connects at its first call.
std::shared_ptr<grpc::Channel> NewGrpcChannel(const QString& host, int port);

}  // namespace ps_link
