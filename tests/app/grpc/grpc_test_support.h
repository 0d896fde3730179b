#pragma once

#include <pwd.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QTcpSocket>

#include "app/grpc/ps_event_data_provider.h"
#include "foundation/base/window_scope.h"

namespace grpc_test {

// Events and requests wait for delivery, never for a time; this only bounds a broken run.
inline constexpr int kWaitMs = 20000;
inline const QString kLoopback = QStringLiteral("127.0.0.1");

// A loopback port nothing listens on right now.
int freePort();

// A provider whose every answer differs from the defaults, and that records usage events.
class RecordingProvider : public ps_link::PsEventDataProvider {
 public:
  struct AliLog {
    QString event;
    std::optional<QString> value;
  };

  bool generating = true;
  QString operate = QStringLiteral("expand_pic");
  Json commonParams_ = Json{{"appversion", "4"}, {"token", "user-token"}, {"lang", "en"}};
  // As the main window sends them: each category in its record's key order.
  Json mixStyles_ = Json::array({Json{{"name", "ink"}, {"id", 1}}, Json{{"name", "oil"}, {"id", 2}}});
  std::vector<AliLog> aliLogs;

  bool isAIGenerating() const override { return generating; }
  Json mixStyleList() const override;
  QString currentAIOperate() const override { return operate; }
  Json promptTypeList() const override;
  Json commonParams() const override { return commonParams_; }
  void sendAliLog(const QString& event, const std::optional<QString>& value) override;
};

// Serves the main window's events in the current scope on a free loopback port; 0 when none was free.
int startEventServer();

// The main window: its own scope, the event server on a free port and a recording provider.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<base::WindowScope> mainScope_;
  std::shared_ptr<RecordingProvider> provider_;
  int port_ = 0;
};

// A blocking TCP connection to the loopback port; -1 when it cannot be had. Plain system calls only,
// so a forked child may use it.
int connectRaw(int port);

// Idle connections of this process to a loopback port, opened one after another; they never speak.
using IdleSockets = std::vector<std::unique_ptr<QTcpSocket>>;
// Adds `count` connections to `sockets`; false when one could not be made.
bool openIdle(IdleSockets& sockets, int port, int count);
// How many of them the server has not closed.
long connectedCount(const IdleSockets& sockets);

// "nobody" when this process may become another user (it runs as root), else null.
const passwd* otherUser();

// A process of its own that opens `count` connections to a loopback port and never sends a byte,
// as another user when given one. Holding, it reports when the server has closed them all;
// reconnecting, it opens a new connection as soon as one is closed, until stop() or `lifetimeMs`.
// The child uses plain system calls only: the test process has threads, so after fork only those are
// safe.
class ConnectionFlood {
 public:
  enum class Mode { Hold, Reconnect };
  static constexpr int kMaxCount = 1000;

  ConnectionFlood(int port, int count, Mode mode, const passwd* user, int lifetimeMs = kWaitMs);
  ~ConnectionFlood();
  ConnectionFlood(const ConnectionFlood&) = delete;
  ConnectionFlood& operator=(const ConnectionFlood&) = delete;

  bool isStarted() const { return pid_ > 0; }
  // The child's reports so far: 'C' all connected once, 'H' all closed by the server, 'E' it could not
  // become the user, 'T' its lifetime ended first, 'S<n>.' stopped after n connections in all.
  const std::string& reports();
  bool hasReported(char what) { return reports().find(what) != std::string::npos; }
  // Waits (running this thread's events) until the child has connected everything once; false when
  // it could not.
  bool waitConnected();
  // Tells the child to stop and answers how many connections it made in all (-1 when unknown).
  int stop();

 private:
  pid_t pid_ = -1;
  int reportFd_ = -1;
  int stopFd_ = -1;
  std::string reports_;
};

}  // namespace grpc_test
