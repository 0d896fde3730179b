#pragma once

#include <memory>
#include <vector>

#include <grpcpp/server.h>
#include <QCoroTask>
#include <QSocketNotifier>
#include <QString>

#include "app/grpc/ps_event_service_base.h"

namespace ps_link {

// A listening gRPC server over our services. It refuses to share its port: with the library's
// SO_REUSEPORT a second main window would bind the same port and steal half the calls.
// Any local process, of any user, may connect to the port; the window accepts the connections itself
// and serves at most maxConnections at a time, so idle connections cannot use up its descriptors.
class GrpcServer {
 public:
  // The plug-in keeps one or two connections; the rest is room for its reconnects.
  static constexpr int kMaxConnections = 64;

  // Listens on host:port, a loopback address only. Throws std::runtime_error when the host is not
  // loopback or the port cannot be bound (taken).
  static std::unique_ptr<GrpcServer> start(std::vector<std::shared_ptr<PsEventServiceBase>> services,
                                           const QString& host, int port, int maxConnections = kMaxConnections);
  ~GrpcServer();
  GrpcServer(const GrpcServer&) = delete;
  GrpcServer& operator=(const GrpcServer&) = delete;

  int port() const { return port_; }

 private:
  // A connection handed to the library, known by its descriptor and the socket that was behind it
  // then: the library closes it without telling, and the number may be reused for something else.
  struct Served {
    int fd = -1;
    unsigned long long device = 0;
    unsigned long long inode = 0;
  };

  GrpcServer() = default;
  void acceptPending();
  // Forgets the connections the library has closed since.
  void forgetClosed();

  std::vector<std::shared_ptr<PsEventServiceBase>> services_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
  int maxConnections_ = kMaxConnections;
  int listenFd_ = -1;
  std::unique_ptr<QSocketNotifier> acceptNotifier_;
  std::vector<Served> served_;
  bool isFullLogged_ = false;
};

// Main window only: starts the window's one server and keeps it until the window closes. Raises
// the failure to listen to the caller.
QCoro::Task<void> RegisterGrpcServer(std::vector<std::shared_ptr<PsEventServiceBase>> services, QString host, int port);

// The window's server, or nullptr.
GrpcServer* windowGrpcServer();

}  // namespace ps_link
