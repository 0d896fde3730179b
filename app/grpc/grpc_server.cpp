/*
 * Runs the window's gRPC event server on a loopback socket that it listens on and accepts from
 * itself, handing each accepted descriptor to the library so that it decides which connections are
 * served. start binds the socket, builds the server with message-size limits and no port of its
 * own, and connects a QSocketNotifier on the listen socket to acceptPending. acceptPending filters
 * each connection by its peer's user and caps the number served by dropping the longest silent
 * one. It also counts connections turned away or dropped in each period and pauses accepting when
 * there are too many. served_ records each handed-over descriptor with its device and inode,
 * because the library may close the number and reuse it unseen. RegisterGrpcServer keeps at most
 * one server in each window scope, and windowGrpcServer finds it.
 */
#include "app/grpc/grpc_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_posix.h>
#include <QHostAddress>
#include <QTimer>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/loopback_peer.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace ps_link {
namespace {
// How long the window waits before it accepts again when it has run out of descriptors.
constexpr int kAcceptRetryMs = 200;

// The per-window slot that owns the server: RegisterGrpcServer fills it and windowGrpcServer reads
// it.
struct WindowServerSlot {
  std::unique_ptr<GrpcServer> server;
};

// Only the literal name localhost is accepted as a name; anything else must parse as an address,
// because QHostAddress does not resolve host names.
bool isLoopbackHost(const QString& host) {
  if (host == QStringLiteral("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// A listening socket of our own on the loopback host; -1 when the port cannot be had. Another main
// window listening there already makes the bind fail: SO_REUSEPORT is never set.
int listenOn(const QString& host, int port, int* boundPort) {
  const QHostAddress address(host == QStringLiteral("localhost") ? QStringLiteral("127.0.0.1") : host);
  const bool isV6 = address.protocol() == QAbstractSocket::IPv6Protocol;
  // Non-blocking, so acceptPending's loop ends on EAGAIN instead of stalling the UI thread;
  // close-on-exec keeps the socket out of child processes.
  const int fd = ::socket(isV6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (isV6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<quint16>(port));
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
    length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(static_cast<quint16>(port));
    in4->sin_addr.s_addr = htonl(address.toIPv4Address());
    length = sizeof(sockaddr_in);
  }
  // getsockname reads back the port actually bound, so a requested port of 0 reports the port the
  // kernel picked.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *boundPort = ntohs(isV6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return fd;
}

// A connection turned away is reset rather than closed: the window keeps no TIME_WAIT entry for each
// of a flood of them.
void closeAtOnce(int fd) {
  // l_onoff 1 with l_linger 0 is what makes close send a reset instead of a normal close.
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}
}  // namespace

std::unique_ptr<GrpcServer> GrpcServer::start(std::vector<std::shared_ptr<PsEventServiceBase>> services,
                                              const QString& host, int port, Limits limits) {
  // Checked before anything is bound, so a non-loopback host never opens a socket.
  if (!isLoopbackHost(host)) {
    throw std::runtime_error("the event server listens on loopback only, not on " + host.toStdString());
  }
  std::unique_ptr<GrpcServer> self(new GrpcServer());
  self->services_ = std::move(services);
  self->limits_ = limits;
  // Used only in the error messages below.
  const std::string address = QStringLiteral("%1:%2").arg(host).arg(port).toStdString();
  // Listening here rather than through a builder listening port keeps the library's SO_REUSEPORT
  // off the socket and lets the window choose its connections; port_ receives the port that was
  // bound.
  self->listenFd_ = listenOn(host, port, &self->port_);
  if (self->listenFd_ < 0) throw std::runtime_error("cannot listen on " + address + " (is the port taken?)");
  // Must come before BuildAndStart, because the shared callback queue has to exist before the
  // first server uses it.
  keepCallbackQueueForProcess();
  grpc::ServerBuilder builder;
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, kChannelIdleTimeoutMs);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_MS, kChannelMaxConnectionAgeMs);
  // Requests are capped at 64 KiB and answers at 1 MiB; larger calls fail inside the library
  // before they reach a service.
  builder.SetMaxReceiveMessageSize(kMaxEventRequestBytes);
  builder.SetMaxSendMessageSize(kMaxEventMessageBytes);
  for (const auto& service : self->services_) builder.RegisterService(service.get());
  // No listening port was added, so connections reach this server only through
  // AddInsecureChannelFromFd in acceptPending.
  self->server_ = builder.BuildAndStart();
  if (!self->server_) throw std::runtime_error("cannot serve on " + address);
  self->acceptNotifier_ = std::make_unique<QSocketNotifier>(self->listenFd_, QSocketNotifier::Read);
  QObject::connect(self->acceptNotifier_.get(), &QSocketNotifier::activated,
                   [server = self.get()] { server->acceptPending(); });
  self->resumeTimer_.setSingleShot(true);
  // When a pause ends, accepting resumes and whatever queued meanwhile is taken at once, without
  // waiting for a fresh notification.
  QObject::connect(&self->resumeTimer_, &QTimer::timeout, [server = self.get()] {
    server->acceptNotifier_->setEnabled(true);
    server->acceptPending();
  });
  // Starts the first churn period.
  self->churnWindow_.start();
  return self;
}

// A record is dropped when its descriptor no longer stats or now names another socket (different
// device or inode), meaning the library closed it and the number may have been reused.
void GrpcServer::forgetClosed() {
  std::erase_if(served_, [](const Served& served) {
    struct stat info {};
    return ::fstat(served.fd, &info) != 0 || info.st_dev != served.device || info.st_ino != served.inode;
  });
}

bool GrpcServer::isOwnUsersConnection(int fd) {
  const LoopbackPeerOwner owner = loopbackPeerOwner(fd);
  // CannotTell serves the connection, so nobody is refused where no lookup works; Gone refuses it
  // because its peer has already closed.
  switch (owner.lookup) {
    case LoopbackPeerOwner::Lookup::CannotTell:
      return true;
    case LoopbackPeerOwner::Lookup::Gone:
      return false;
    case LoopbackPeerOwner::Lookup::Found:
      break;
  }
  if (owner.uid == ::geteuid()) return true;
  // The flag is never cleared, so a flood of foreign connections writes one warning for the life
  // of the server.
  if (!isForeignLogged_) {
    LogX::w(QStringLiteral("event server: connections of user %1 are closed; only this window's user is served")
                .arg(owner.uid));
  }
  isForeignLogged_ = true;
  return false;
}

bool GrpcServer::dropLongestSilent() {
  // The library owns the descriptors and may close one at any time, and the number be reused: each is
  // looked at through a duplicate that is checked to be the same socket still.
  int chosenCopy = -1;
  std::size_t chosen = 0;
  unsigned longestSilentMs = 0;
  for (std::size_t i = 0; i < served_.size(); ++i) {
    // Working on a duplicate keeps the socket open while it is examined, even if the library
    // closes its own number meanwhile.
    const int copy = ::fcntl(served_[i].fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) continue;
    struct stat info {};
    tcp_info tcp{};
    socklen_t tcpLength = sizeof tcp;
    const bool isSame =
        ::fstat(copy, &info) == 0 && info.st_dev == served_[i].device && info.st_ino == served_[i].inode;
    // Ties go to the earlier accepted one: the list is in accept order.
    if (!isSame || ::getsockopt(copy, IPPROTO_TCP, TCP_INFO, &tcp, &tcpLength) != 0 ||
        (chosenCopy >= 0 && tcp.tcpi_last_data_recv <= longestSilentMs)) {
      ::close(copy);
      continue;
    }
    // The previously chosen copy is closed as soon as a better one is found, so at most two
    // duplicates are open at a time.
    if (chosenCopy >= 0) ::close(chosenCopy);
    chosenCopy = copy;
    chosen = i;
    longestSilentMs = tcp.tcpi_last_data_recv;
  }
  // False when no duplicate could be made or checked, for example when the library has already
  // closed every served descriptor.
  if (chosenCopy < 0) return false;
  // The library sees the end of its stream, closes the transport and its descriptor.
  ::shutdown(chosenCopy, SHUT_RDWR);
  ::close(chosenCopy);
  // Erased by the index recorded with the winner; the loop did not change served_, so the index
  // still holds.
  served_.erase(served_.begin() + static_cast<std::ptrdiff_t>(chosen));
  return true;
}

bool GrpcServer::isChurnBelowLimit() const {
  // True while the count is under the limit, or once the period has ended (noteChurn then starts a
  // new one); with 64 per 100 ms, the 65th within 80 ms waits the remaining 20 ms.
  return churnInWindow_ < limits_.maxChurnPerWindow || churnWindow_.elapsed() >= limits_.churnWindowMs;
}

void GrpcServer::noteChurn() {
  // Periods are restarted lazily, by the first churn after one has ended.
  if (churnWindow_.elapsed() >= limits_.churnWindowMs) {
    churnWindow_.restart();
    churnInWindow_ = 0;
  }
  ++churnInWindow_;
}

void GrpcServer::pauseAccepting(int ms) {
  acceptNotifier_->setEnabled(false);
  // Clamped to at least 1 ms, so a period that ends just as it is measured still schedules a
  // resume.
  resumeTimer_.start(std::max(ms, 1));
}

void GrpcServer::acceptPending() {
  for (;;) {
    // Checked before each accept, so once the limit is reached nothing more is taken until the
    // pause ends.
    if (!isChurnBelowLimit()) {
      // What waits stays in the listen queue, in arrival order, and is taken when the period ends.
      pauseAccepting(limits_.churnWindowMs - static_cast<int>(churnWindow_.elapsed()));
      return;
    }
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // EINTR and a connection aborted while queued are retried at once.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // The connection stays queued; the notifier would fire again at once and spin the window.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pauseAccepting(kAcceptRetryMs);
      return;  // EAGAIN: nothing more waits
    }
    // A foreign peer is reset and counted as churn, so a peer that keeps reconnecting eventually
    // pauses accepting.
    if (!isOwnUsersConnection(fd)) {
      closeAtOnce(fd);
      noteChurn();
      continue;
    }
    // Runs before the cap is checked, so connections the library has already closed do not count
    // towards maxConnections.
    forgetClosed();
    struct stat info {};
    // The device and inode are needed to recognise the socket later; without them it is not
    // served, and it is not counted as churn.
    if (::fstat(fd, &info) != 0) {
      closeAtOnce(fd);
      continue;
    }
    // At the cap, room is made by dropping one served connection, which counts as churn; if none
    // can be dropped, the new connection is reset instead.
    if (static_cast<int>(served_.size()) >= limits_.maxConnections) {
      if (!isFullLogged_) {
        LogX::w(QStringLiteral("event server: %1 connections open; the one silent longest makes room for each new one")
                    .arg(served_.size()));
      }
      isFullLogged_ = true;
      noteChurn();
      if (!dropLongestSilent()) {
        closeAtOnce(fd);
        continue;
      }
    } else {
      // Below the cap the flag clears, so the next time the server fills up it logs again.
      isFullLogged_ = false;
    }
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // Recorded before the handover, because from then on the library may close fd at any time.
    served_.push_back({fd, static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)});
    // The library now owns fd and closes it when the transport ends.
    grpc::AddInsecureChannelFromFd(server_.get(), fd);
  }
}

// Stops accepting first so no callback runs during teardown; the services end their open calls
// before Shutdown, which waits for calls in progress, and Wait.
GrpcServer::~GrpcServer() {
  resumeTimer_.stop();
  acceptNotifier_.reset();
  if (listenFd_ >= 0) ::close(listenFd_);
  // When start throws after binding, the partly built object is destroyed here: with no server_,
  // only the listen socket needs closing.
  if (!server_) return;
  for (const auto& service : services_) service->closeCalls();
  server_->Shutdown();
  server_->Wait();
}

QCoro::Task<void> RegisterGrpcServer(std::vector<std::shared_ptr<PsEventServiceBase>> services, QString host,
                                     int port) {
  auto& slot = base::WindowScope::current().slot<WindowServerSlot>();
  // A second registration in the same window throws instead of replacing the running server.
  if (slot.server) throw std::runtime_error("this window already runs its event server");
  // Errors from start propagate through the coroutine to whoever awaits it.
  slot.server = GrpcServer::start(std::move(services), host, port);
  co_return;
}

GrpcServer* windowGrpcServer() {
  // findSlot does not create a slot, so this returns nullptr in a window that never registered a
  // server.
  auto* slot = base::WindowScope::current().findSlot<WindowServerSlot>();
  return slot ? slot->server.get() : nullptr;
}

}  // namespace ps_link
