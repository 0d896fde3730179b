#pragma once

#include <functional>
#include <memory>
#include <optional>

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
// The most one call to or from the event server may carry, either way. What travels is small: the
// plug-in's selection and focus events, the tool windows' requests ("sendAliLog" {"e", "ev"}) and the
// main window's answers, the largest of which ("getMixStyleList", "promptTypeList": the categories of
// the login reply) take a few kilobytes. gRPC refuses anything bigger before it reaches the UI
// thread, where a message of gRPC's own default of 4 MiB would take longer than 50 ms to parse.
inline constexpr int kMaxEventMessageBytes = 1024 * 1024;
// What the event server takes in: the plug-in's events and the tool windows' requests, tens of bytes
// each (a selection event's data is a short text too). Answers may be larger (kMaxEventMessageBytes).
inline constexpr int kMaxEventRequestBytes = 64 * 1024;

// The options every channel of ours uses: plain text, no proxy (the peers are on this machine),
// idle connections closed after 300 s, a short reconnect back-off.
grpc::ChannelArguments grpcChannelArguments();

// gRPC completes callback-style calls on one shared queue with its own polling threads, which it tears
// down when the last channel or server using it goes away and builds anew for the next. That teardown
// races with the polling threads (a double free, seen under load when channels and servers come and go),
// so the queue is built once and kept for the life of the process. Call before the first channel or
// server; calls after the first do nothing.
void keepCallbackQueueForProcess();

// A lazy channel to host:port: it connects at its first call. With `maxMessageBytes`, calls that
// would send or receive more fail (RESOURCE_EXHAUSTED) instead of carrying it.
std::shared_ptr<grpc::Channel> NewGrpcChannel(const QString& host, int port,
                                              std::optional<int> maxMessageBytes = std::nullopt);

// Makes a channel when a client is first built. Making the first channel starts gRPC itself, which a
// window that never calls a peer need not pay for.
using ChannelOpener = std::function<std::shared_ptr<grpc::Channel>()>;
ChannelOpener grpcChannelOpener(const QString& host, int port, std::optional<int> maxMessageBytes = std::nullopt);

}  // namespace ps_link
