#include "app/grpc/grpc_server.h"

#include <stdexcept>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <QHostAddress>

#include "app/grpc/grpc_channel.h"
#include "foundation/base/window_scope.h"

namespace ps_link {
namespace {
struct WindowServerSlot {
  std::unique_ptr<GrpcServer> server;
};

bool isLoopbackHost(const QString& host) {
  if (host == QStringLiteral("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}
}  // namespace

std::unique_ptr<GrpcServer> GrpcServer::start(std::vector<std::shared_ptr<PsEventServiceBase>> services,
                                              const QString& host, int port) {
  if (!isLoopbackHost(host)) {
    throw std::runtime_error("the event server listens on loopback only, not on " + host.toStdString());
  }
  std::unique_ptr<GrpcServer> self(new GrpcServer());
  self->services_ = std::move(services);
  const std::string address = QStringLiteral("%1:%2").arg(host).arg(port).toStdString();
  keepCallbackQueueForProcess();
  grpc::ServerBuilder builder;
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, kChannelIdleTimeoutMs);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_MS, kChannelMaxConnectionAgeMs);
  builder.SetMaxReceiveMessageSize(kMaxEventRequestBytes);
  builder.SetMaxSendMessageSize(kMaxEventMessageBytes);
  builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &self->port_);
  for (const auto& service : self->services_) builder.RegisterService(service.get());
  self->server_ = builder.BuildAndStart();
  if (!self->server_ || self->port_ == 0) {
    self->server_.reset();
    throw std::runtime_error("cannot listen on " + address + " (is the port taken?)");
  }
  return self;
}

GrpcServer::~GrpcServer() {
  if (!server_) return;
  for (const auto& service : services_) service->closeCalls();
  server_->Shutdown();
  server_->Wait();
}

QCoro::Task<void> RegisterGrpcServer(std::vector<std::shared_ptr<PsEventServiceBase>> services, QString host,
                                     int port) {
  auto& slot = base::WindowScope::current().slot<WindowServerSlot>();
  if (slot.server) throw std::runtime_error("this window already runs its event server");
  slot.server = GrpcServer::start(std::move(services), host, port);
  co_return;
}

GrpcServer* windowGrpcServer() {
  auto* slot = base::WindowScope::current().findSlot<WindowServerSlot>();
  return slot ? slot->server.get() : nullptr;
}

}  // namespace ps_link
