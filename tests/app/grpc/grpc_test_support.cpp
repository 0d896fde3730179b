/*
 * Test helpers for the gRPC suites: a provider with fixed non-default answers that records
 * usage-log calls, a fixture that installs it and starts the event server inside a fresh window
 * scope, and ways to hold many idle loopback connections. ConnectionFlood forks a child that runs
 * runFlood. The child writes one-letter reports into one pipe, and the parent closing the other
 * pipe is the stop signal. The parent reads reports without blocking, and stop() reaps the child
 * before parsing its final count.
 */
#include "tests/app/grpc/grpc_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/grpc/grpc_server.h"
#include "app/grpc/ps_event_service.h"
#include "foundation/base/async.h"
#include "testing/free_port/free_port.h"

namespace grpc_test {

int freePort() { return testing_ports::freePort(); }

Json RecordingProvider::mixStyleList() const { return mixStyles_; }

Json RecordingProvider::promptTypeList() const {
  return Json::array({Json{{"id", 3}, {"name", "scene"}, {"sub", Json::array({Json{{"id", 31}, {"name", "sky"}}})}}});
}

void RecordingProvider::sendAliLog(const QString& event, const std::optional<QString>& value) {
  aliLogs.push_back({event, value});
}

int startEventServer() {
  const int port = freePort();
  if (port == 0) return 0;
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
  services.push_back(std::make_shared<ps_link::PsEventService>());
  // The server belongs to whichever window scope is current, so SetUp creates its scope before
  // this runs.
  base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), kLoopback, port), kWaitMs);
  return port;
}

void MainWindowFixture::SetUp() {
  mainScope_ = std::make_unique<base::WindowScope>(0);
  provider_ = std::make_shared<RecordingProvider>();
  ps_link::PsEventDataProvider::install(provider_);
  port_ = startEventServer();
  ASSERT_NE(port_, 0);
}

void MainWindowFixture::TearDown() {
  // A test may have switched to another scope; this one is made current again before it is
  // destroyed.
  mainScope_->makeCurrent();
  mainScope_.reset();
}

int connectRaw(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

const passwd* otherUser() { return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr; }

namespace {

long long monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// True once the server has closed or reset the connection (or it never came).
bool isClosedByServer(int fd) {
  // A slot whose connect failed counts as closed, so runFlood retries or tallies it like one the
  // server closed.
  if (fd < 0) return true;
  char byte = 0;
  // Reads at most one byte without blocking: 0 is an orderly close and any error other than EAGAIN
  // or EINTR a reset, while EAGAIN means the socket is still open.
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

void report(int fd, const char* text, std::size_t length) { (void)!::write(fd, text, length); }

[[noreturn]] void runFlood(int port, int count, ConnectionFlood::Mode mode, const passwd* user, uid_t uid, gid_t gid,
                           int lifetimeMs, int reportFd, int stopFd) {
  // Groups are set before the user, since afterwards the process could no longer change them; 'E'
  // reports a failed switch.
  if (user && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
    report(reportFd, "E", 1);
    ::_exit(1);
  }
  int fds[ConnectionFlood::kMaxCount];
  long long made = 0;
  for (int i = 0; i < count; ++i) {
    fds[i] = connectRaw(port);
    made += fds[i] >= 0;
  }
  report(reportFd, "C", 1);
  pollfd entries[ConnectionFlood::kMaxCount + 1];
  const long long end = monotonicMs() + lifetimeMs;
  while (monotonicMs() < end) {
    entries[0] = {stopFd, POLLIN, 0};
    for (int i = 0; i < count; ++i) entries[i + 1] = {fds[i], POLLIN, 0};
    if (::poll(entries, static_cast<nfds_t>(count) + 1, 100) < 0 && errno != EINTR) break;
    // The parent closing its end of the stop pipe makes this end readable.
    if (entries[0].revents != 0) {
      // 'S', the number of connections made, '.'
      char text[24];
      // Digits are written backwards from the buffer's end: made = 42 leaves "S42." in the last
      // four bytes, and 0 gives "S0.".
      int at = static_cast<int>(sizeof text);
      text[--at] = '.';
      do {
        text[--at] = static_cast<char>('0' + made % 10);
        made /= 10;
      } while (made > 0);
      text[--at] = 'S';
      report(reportFd, text + at, sizeof text - static_cast<std::size_t>(at));
      ::_exit(0);
    }
    int closed = 0;
    for (int i = 0; i < count; ++i) {
      // Keeps open sockets that have no event or that have data; slots already at -1 fall through,
      // so a reconnecting flood retries them each pass.
      if (fds[i] >= 0 && (entries[i + 1].revents == 0 || !isClosedByServer(fds[i]))) continue;
      if (fds[i] >= 0) ::close(fds[i]);
      fds[i] = -1;
      if (mode == ConnectionFlood::Mode::Reconnect) {
        fds[i] = connectRaw(port);
        made += fds[i] >= 0;
      } else {
        // closed counts every slot gone on this pass, earlier losses included, so 'H' means all
        // are closed at the same time.
        ++closed;
      }
    }
    if (mode == ConnectionFlood::Mode::Hold && closed == count) {
      report(reportFd, "H", 1);
      ::_exit(0);
    }
  }
  report(reportFd, "T", 1);
  ::_exit(0);
}

}  // namespace

ConnectionFlood::ConnectionFlood(int port, int count, Mode mode, const passwd* user, int lifetimeMs) {
  int reportPipe[2];
  int stopPipe[2];
  if (count > kMaxCount || ::pipe2(reportPipe, O_CLOEXEC) != 0) return;
  if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
    ::close(reportPipe[0]);
    ::close(reportPipe[1]);
    return;
  }
  // Read before the fork: looking a user up is no plain system call.
  const uid_t uid = user ? user->pw_uid : ::geteuid();
  const gid_t gid = user ? user->pw_gid : ::getegid();
  pid_ = ::fork();
  // The child closes the parent's ends so the parent's write end is the stop pipe's only one,
  // making its close visible to the child.
  if (pid_ == 0) {
    ::close(reportPipe[0]);
    ::close(stopPipe[1]);
    runFlood(port, count, mode, user, uid, gid, lifetimeMs, reportPipe[1], stopPipe[0]);
  }
  ::close(reportPipe[1]);
  ::close(stopPipe[0]);
  reportFd_ = reportPipe[0];
  stopFd_ = stopPipe[1];
  ::fcntl(reportFd_, F_SETFL, O_NONBLOCK);
}

ConnectionFlood::~ConnectionFlood() {
  stop();
  if (reportFd_ >= 0) ::close(reportFd_);
}

const std::string& ConnectionFlood::reports() {
  char chunk[64];
  // A read of -1 with EAGAIN ends the loop; reports_ keeps earlier text across calls.
  for (ssize_t n = 0; reportFd_ >= 0 && (n = ::read(reportFd_, chunk, sizeof chunk)) > 0;) reports_.append(chunk, n);
  return reports_;
}

bool ConnectionFlood::waitConnected() {
  return isStarted() && base::processEventsUntil([&] { return hasReported('C') || hasReported('E'); }, kWaitMs) &&
         !hasReported('E');
}

int ConnectionFlood::stop() {
  if (stopFd_ >= 0) ::close(stopFd_);
  stopFd_ = -1;
  if (pid_ > 0) {
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  const std::string& text = reports();
  // Parsed only after waitpid, so the child's final 'S' report is already in the pipe; "S42."
  // gives 42 since atoi stops at the dot.
  const std::size_t at = text.find('S');
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + 1);
}

bool openIdle(IdleSockets& sockets, int port, int count) {
  for (int i = 0; i < count; ++i) {
    sockets.push_back(std::make_unique<QTcpSocket>());
    sockets.back()->connectToHost(kLoopback, static_cast<quint16>(port));
    if (!sockets.back()->waitForConnected(kWaitMs)) return false;
  }
  return true;
}

long connectedCount(const IdleSockets& sockets) {
  return std::count_if(sockets.begin(), sockets.end(),
                       [](const auto& socket) { return socket->state() == QAbstractSocket::ConnectedState; });
}

}  // namespace grpc_test
