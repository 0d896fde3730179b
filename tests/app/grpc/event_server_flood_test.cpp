// Idle or reconnecting connections to the event server, from another user and from the window's own:
// the plug-in and the tool windows are still answered.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTcpSocket>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/grpc/loopback_peer.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/window_secret.h"
#include "foundation/base/async.h"
#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace grpc_test {
namespace {

using fake_ps_plugin::FakePsPluginEvents;
using fake_ps_plugin::RawEventResult;

constexpr int kFloodSize = ps_link::GrpcServer::kMaxConnections;

// The main window with its server, and a tool window (a scope of its own) with the window's secret
// whose real client calls the main window.
class EventServerFloodTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ps_link::adoptToolWindowSecret(ps_link::createWindowSecret());
    toolScope_ = std::make_unique<base::WindowScope>(3);
    ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(kLoopback, port_));
    mainScope_->makeCurrent();
  }
  void TearDown() override {
    toolScope_.reset();
    // With no secret in the environment, this forgets the one taken above.
    ps_link::adoptToolWindowSecret();
    MainWindowFixture::TearDown();
  }

  // The plug-in's call, on a connection of its own.
  RawEventResult pluginCall() {
    FakePsPluginEvents plugin(kLoopback, port_);
    return base::runToCompletion(plugin.sendSelection(QStringLiteral("{}")), kWaitMs);
  }
  // A tool window's calls; their defaults when unanswered differ from what the main window answers.
  void expectToolWindowAnswered() {
    toolScope_->makeCurrent();
    EXPECT_TRUE(base::runToCompletion(ps_link::GrpcWindowChannel::checkAIIsGenerating(), kWaitMs));
    EXPECT_EQ(base::runToCompletion(ps_link::GrpcWindowChannel::getPromptTypeList(), kWaitMs).size(), 1u);
    mainScope_->makeCurrent();
  }

  std::unique_ptr<base::WindowScope> toolScope_;
};

struct FloodCase {
  const char* name;
  bool isOtherUser;
  ConnectionFlood::Mode mode;
  int count;
};

void PrintTo(const FloodCase& floodCase, std::ostream* out) { *out << floodCase.name; }

class EventServerFloodCaseTest : public EventServerFloodTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(EventServerFloodCaseTest, PluginAndToolWindowsAreAnsweredThroughAFlood) {
  const FloodCase& floodCase = GetParam();
  const passwd* user = nullptr;
  if (floodCase.isOtherUser) {
    user = otherUser();
    if (!user) GTEST_SKIP() << "playing another user needs root and a user named nobody";
  }
  ConnectionFlood flood(port_, floodCase.count, floodCase.mode, user);
  ASSERT_TRUE(flood.waitConnected()) << "the flood could not start as that user: " << flood.reports();
  // The window takes in the whole flood before the plug-in comes.
  base::runToCompletion(base::delay(50));

  for (int i = 0; i < 3; ++i) {
    const RawEventResult r = pluginCall();
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.msg, QStringLiteral("success"));
    expectToolWindowAnswered();
  }
  if (floodCase.mode == ConnectionFlood::Mode::Hold && floodCase.isOtherUser) {
    // Another user's connections are not served at all.
    EXPECT_TRUE(base::processEventsUntil([&] { return flood.hasReported('H'); }, kWaitMs)) << flood.reports();
  }
  flood.stop();
}

// Holding floods take every place the window serves; a reconnecting one also tries for more.
INSTANTIATE_TEST_SUITE_P(Floods, EventServerFloodCaseTest,
                         ::testing::Values(FloodCase{"OtherUserHolding", true, ConnectionFlood::Mode::Hold, kFloodSize},
                                           FloodCase{"OtherUserReconnecting", true, ConnectionFlood::Mode::Reconnect,
                                                     kFloodSize + 16},
                                           FloodCase{"OwnUserHolding", false, ConnectionFlood::Mode::Hold, kFloodSize}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return info.param.name; });

// When full, the connection that has received nothing for the longest time makes room; the oldest one
// is spared when it spoke since.
TEST_F(EventServerFloodTest, TheConnectionSilentLongestMakesRoom) {
  IdleSockets idle;
  ASSERT_TRUE(openIdle(idle, port_, kFloodSize));
  const auto connected = [&] { return connectedCount(idle); };
  const auto closedOnes = [&] {
    std::string text = "closed:";
    for (std::size_t i = 0; i < idle.size(); ++i) {
      if (idle[i]->state() != QAbstractSocket::ConnectedState) text += " " + std::to_string(i);
    }
    return text;
  };
  // Silence is counted in the kernel's ticks: the first connection speaks a tick or more after the rest.
  base::runToCompletion(base::delay(50));
  // The client preface, its settings and the acknowledgement of the server's: a quiet but proper peer.
  static const char kPreface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n\0\0\0\x04\0\0\0\0\0\0\0\0\x04\x01\0\0\0\0";
  idle[0]->write(kPreface, sizeof kPreface - 1);
  ASSERT_TRUE(idle[0]->waitForBytesWritten(kWaitMs));
  base::runToCompletion(base::delay(50));

  // The plug-in keeps its connection, so every newcomer below needs a place made for it.
  FakePsPluginEvents plugin(kLoopback, port_);
  const RawEventResult r = base::runToCompletion(plugin.sendSelection(QStringLiteral("{}")), kWaitMs);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_TRUE(base::processEventsUntil([&] { return connected() < kFloodSize; }, kWaitMs));
  EXPECT_EQ(idle[0]->state(), QAbstractSocket::ConnectedState);

  // Beyond the bound, each newcomer takes the place of a silent one, never its own or the one that spoke.
  ASSERT_TRUE(openIdle(idle, port_, 8));
  // The plug-in and the newcomers hold nine places that silent ones gave up.
  ASSERT_TRUE(base::processEventsUntil([&] { return connected() <= kFloodSize - 1; }, kWaitMs)) << closedOnes();
  for (std::size_t i = kFloodSize; i < idle.size(); ++i) {
    EXPECT_EQ(idle[i]->state(), QAbstractSocket::ConnectedState) << closedOnes();
  }
  EXPECT_EQ(idle[0]->state(), QAbstractSocket::ConnectedState);
}

// A listening socket on the loopback address of the family, its address in `address`; -1 when the
// machine has no such loopback.
int listenOnLoopback(int family, sockaddr_storage* address, socklen_t* length) {
  *address = {};
  if (family == AF_INET) {
    auto* in4 = reinterpret_cast<sockaddr_in*>(address);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    *length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(address);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    *length = sizeof(sockaddr_in6);
  }
  const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(address), *length) != 0 ||
      ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(address), length) != 0) {
    if (listener >= 0) ::close(listener);
    return -1;
  }
  return listener;
}

// The kernel names the user who opened the other end of a loopback connection, either way of asking,
// over IPv4 and IPv6.
TEST(LoopbackPeerTest, TheOwnerOfTheOtherEndIsKnown) {
  std::vector<const passwd*> users = {nullptr};
  if (const passwd* other = otherUser()) users.push_back(other);
  for (const int family : {AF_INET, AF_INET6}) {
    sockaddr_storage address{};
    socklen_t length = 0;
    const int listener = listenOnLoopback(family, &address, &length);
    if (listener < 0 && family == AF_INET6) continue;  // no IPv6 loopback here
    ASSERT_GE(listener, 0);
    for (const passwd* user : users) {
      SCOPED_TRACE(::testing::Message() << (family == AF_INET ? "IPv4 " : "IPv6 ") << (user ? user->pw_name : "self"));
      // Connects as the user and keeps the connection until the test is done with it.
      int done[2];
      ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
      const uid_t uid = user ? user->pw_uid : ::geteuid();
      const gid_t gid = user ? user->pw_gid : ::getegid();
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(done[1]);
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(1);
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) ::_exit(1);
        char byte = 0;
        (void)!::read(done[0], &byte, 1);
        ::_exit(0);
      }
      ::close(done[0]);
      const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      ASSERT_GE(accepted, 0);
      for (const ps_link::LoopbackPeerOwner& owner :
           {ps_link::loopbackPeerOwner(accepted), ps_link::loopbackPeerOwnerFromProc(accepted)}) {
        EXPECT_EQ(owner.lookup, ps_link::LoopbackPeerOwner::Lookup::Found);
        EXPECT_EQ(owner.uid, uid);
      }
      ::close(done[1]);
      ::waitpid(child, nullptr, 0);
      ::close(accepted);
    }
    ::close(listener);
  }
}

}  // namespace
}  // namespace grpc_test
