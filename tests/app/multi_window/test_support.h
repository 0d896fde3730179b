#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "app/multi_window/frame_codec.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/on_multi_window_event.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/multi_window/hub_test_access.h"

namespace multi_window_test {

// Long enough for a sanitised child process to start on a busy machine; tests wait for events, never
// for time.
inline constexpr int kWaitMs = 60000;

// Hub options with that tool-window program; the test fixture fills in the server name.
multi_window::HubOptions hubOptions(const QString& executable, int registrationTimeoutMs = 30000);

// A hand-driven peer on a real local socket: it speaks the frame format directly, so a test can send
// what no well-behaved window would.
class RawPeer {
 public:
  explicit RawPeer(const QString& serverName);

  bool isConnected() const { return socket_.state() == QLocalSocket::ConnectedState; }
  void send(const Json& message);
  void sendBytes(const QByteArray& bytes);
  // The next frame, waiting for it; a null Json when none came or the connection ended first.
  Json nextFrame(int waitMs = kWaitMs);
  // The next frame of this type, skipping others (the hub's window lists, say).
  Json nextFrameOfType(const char* type, int waitMs = kWaitMs);
  bool waitDisconnected(int waitMs = kWaitMs);
  // Registers with that token and waits for the answer: "registered" or "refused".
  Json registerAs(int windowId, const QString& token);

 private:
  void readAll();

  QLocalSocket socket_;
  multi_window::FrameReader reader_;
  std::deque<Json> frames_;
  bool broken_ = false;
};

// Records every OnMultiWindowEvent of the current window's bus.
class BusRecorder {
 public:
  BusRecorder();
  ~BusRecorder() { subscription_.cancel(); }

  const std::vector<multi_window::OnMultiWindowEvent>& events() const { return events_; }
  // The first event of that method that has arrived, waiting for it.
  const multi_window::OnMultiWindowEvent* waitFor(const QString& method, int waitMs = kWaitMs);
  int count(const QString& method) const;

 private:
  std::vector<multi_window::OnMultiWindowEvent> events_;
  event_wrapper::Subscription subscription_;
};

// A main window with its hub on a name of this test's own.
class HubTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the main window and its hub with one made from these options (the server name is filled
  // in). Recorders of the bus must be made after it.
  void makeHub(multi_window::HubOptions options);
  QString hubName() const { return dir_.path() + QStringLiteral("/hub"); }
  // A registration token for that id, as the hub hands a process it starts.
  QString token(int windowId) const {
    return multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, windowId);
  }
  // Lets queued work (bus deliveries, socket reads) run.
  static void settle();

  QTemporaryDir dir_;
  std::unique_ptr<base::WindowScope> scope_;
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
};

}  // namespace multi_window_test
