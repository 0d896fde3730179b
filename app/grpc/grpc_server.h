#pragma once

#include <memory>
#include <vector>

#include <grpcpp/server.h>
#include <QCoroTask>
#include <QString>

#include "app/grpc/ps_event_service_base.h"

namespace ps_link {

// A listening gRPC server over our services. It refuses to share its port: with the library's
// SO_REUSEPORT a second main window would bind the same port and steal half the calls.
class GrpcServer {
 public:
  // Listens on host:port, a loopback address only. Throws std::runtime_error when the host is not
  // loopback or the port cannot be bound (taken).
  static std::unique_ptr<GrpcServer> start(std::vector<std::shared_ptr<PsEventServiceBase>> services,
                                           const QString& host, int port);
  ~GrpcServer();
  GrpcServer(const GrpcServer&) = delete;
  GrpcServer& operator=(const GrpcServer&) = delete;

  int port() const { return port_; }

 private:
  GrpcServer() = default;
  std::vector<std::shared_ptr<PsEventServiceBase>> services_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

// Main window only: starts the window's one server and keeps it until the window closes. Raises
// the failure to listen to the caller.
QCoro::Task<void> RegisterGrpcServer(std::vector<std::shared_ptr<PsEventServiceBase>> services, QString host, int port);

// The window's server, or nullptr.
GrpcServer* windowGrpcServer();

}  // namespace ps_link
