#pragma once

#include <memory>
#include <vector>

#include <grpcpp/server.h>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "app/grpc/ps_event_service_base.h"

namespace ps_link {

struct GrpcServerLimits {
  static constexpr int kMaxConnections = 64;

  // The plug-in keeps one or two connections, each tool window one; the rest is room for reconnects.
  int maxConnections = kMaxConnections;
  // Connections turned away or dropped to make room, per churnWindowMs. A peer that reconnects as
  // soon as it is closed would otherwise keep the window's UI thread accepting and closing; past
  // this many the window stops accepting until the period ends, and what waits is taken then.
  int maxChurnPerWindow = 64;
  int churnWindowMs = 100;
};

// A listening gRPC server over our services. It refuses to share its port: with the library's
// SO_REUSEPORT a second main window would bind the same port and steal half the calls.
// Any local process, of any user, may connect to the port, so the window accepts the connections
// itself: where the kernel tells who opened the other end, only the window's own user is served (the
// plug-in runs in the user's Photoshop, the tool windows are ours). At most maxConnections are served
// at a time, so idle connections cannot use up its descriptors; when full, the connection silent the
// longest makes room, so whoever holds the others cannot lock the plug-in and the tool windows out.
class GrpcServer {
 public:
  using Limits = GrpcServerLimits;
  static constexpr int kMaxConnections = GrpcServerLimits::kMaxConnections;

  // Listens on host:port, a loopback address only. Throws std::runtime_error when the host is not
  // loopback or the port cannot be bound (taken).
  static std::unique_ptr<GrpcServer> start(std::vector<std::shared_ptr<PsEventServiceBase>> services,
                                           const QString& host, int port, Limits limits = {});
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
  // Whether the peer of an accepted connection may be served: the window's own user, or anyone where
  // the platform cannot tell.
  bool isOwnUsersConnection(int fd);
  // Ends the served connection that has received nothing for the longest time; false when none could be.
  bool dropLongestSilent();
  // Whether the current period has room for another connection turned away or dropped.
  bool isChurnBelowLimit() const;
  // Counts one, in a new period when the last one has ended.
  void noteChurn();
  void pauseAccepting(int ms);

  std::vector<std::shared_ptr<PsEventServiceBase>> services_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
  Limits limits_;
  int listenFd_ = -1;
  std::unique_ptr<QSocketNotifier> acceptNotifier_;
  QTimer resumeTimer_;
  std::vector<Served> served_;
  QElapsedTimer churnWindow_;
  int churnInWindow_ = 0;
  bool isFullLogged_ = false;
  bool isForeignLogged_ = false;
};

// Main window only: starts the window's one server and keeps it until the window closes. Raises
// the failure to listen to the caller.
QCoro::Task<void> RegisterGrpcServer(std::vector<std::shared_ptr<PsEventServiceBase>> services, QString host, int port);

// The window's server, or nullptr.
GrpcServer* windowGrpcServer();

}  // namespace ps_link
