// The tool window's side against a hand-driven hub on a real local socket.
#include <gtest/gtest.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include "app/multi_window/frame_codec.h"
#include "app/multi_window/multi_sub_window.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/multi_window/test_support.h"

using multi_window::ToolWindowClient;
using namespace multi_window_test;

namespace {

// This fixture plays the hub. A QLocalServer in a temporary directory accepts one ToolWindowClient
// for window 70 with the token "token-70". The client is registered as the service and gets its
// window attached before start(), so the hub's control messages already have a target.
class ToolWindowClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(server_.listen(dir_.path() + QStringLiteral("/hub")));
    client_ = std::make_shared<ToolWindowClient>(70, server_.fullServerName(), QStringLiteral("token-70"));
    services_factory::registerInstance<multi_window::MultiWindowService>(client_);
    multi_window::installWindowMessageHandler();
    window_ = std::make_unique<multi_window::_MultiSubWindow>(nullptr);
    client_->attachWindow(window_.get());
    client_->start();
    // If no connection comes, the ASSERT ends SetUp and hubSide_ stays null.
    ASSERT_TRUE(base::processEventsUntil([&] { return server_.hasPendingConnections(); }, kWaitMs));
    // The returned socket is a child of server_ and is deleted with it.
    hubSide_ = server_.nextPendingConnection();
  }

  void send(const Json& message) { sendBytes(multi_window::encodeFrame(message)); }
  void sendBytes(const QByteArray& bytes) {
    hubSide_->write(bytes);
    hubSide_->flush();
  }
  // Returns a null Json if no complete frame arrives within kWaitMs.
  Json nextFromClient() {
    Json message;
    QString error;
    base::processEventsUntil(
        [&] {
          // Bytes can arrive before anyone listened for readyRead.
          reader_.append(hubSide_->readAll());
          // reader_ keeps bytes left over between calls, so a frame that arrived together with an
          // earlier one is returned by the next call.
          return reader_.next(message, error) == multi_window::FrameReader::Status::frame;
        },
        kWaitMs);
    return message;
  }

  // Members are destroyed in reverse order, so the window goes before the client and the client
  // before the server and the scope.
  QTemporaryDir dir_;
  base::WindowScope scope_{70};
  QLocalServer server_;
  std::shared_ptr<ToolWindowClient> client_;
  std::unique_ptr<multi_window::_MultiSubWindow> window_;
  QLocalSocket* hubSide_ = nullptr;
  multi_window::FrameReader reader_;
};

}  // namespace

TEST_F(ToolWindowClientTest, RegistersItsIdAndSendsCallsWithoutASender) {
  EXPECT_EQ(nextFromClient(), (Json{{"type", "register"}, {"windowId", 70}, {"token", "token-70"}}));
  // This call is made before the hub has answered "registered", and it is sent anyway. It carries
  // no "from" field.
  client_->invokeMethod(0, QStringLiteral("disable_main_control"));
  EXPECT_EQ(nextFromClient(),
            (Json{{"type", "call"}, {"to", 0}, {"method", "disable_main_control"}, {"arguments", nullptr}}));
  send(Json{{"type", "registered"}, {"windowId", 70}});
  EXPECT_TRUE(base::processEventsUntil([&] { return client_->isRegistered(); }, kWaitMs));
}

TEST_F(ToolWindowClientTest, CallsFromTheHubReachTheBusAndOperationsTheWindow) {
  // The recorder is made before anything is sent, so it cannot miss the call's event.
  BusRecorder bus;
  send(Json{{"type", "control"}, {"op", {{"op", "setTitle"}, {"title", "快捷键"}}}});
  send(Json{{"type", "control"}, {"op", {{"op", "show"}}}});
  send(Json{
      {"type", "call"}, {"from", 0}, {"method", "change_lang"}, {"arguments", {{"windowId", 70}, {"lang", "en_US"}}}});
  // After this window list, isShowing reports true for a listed id such as 10 and false for an
  // unlisted one such as 20.
  send(Json{{"type", "windows"}, {"ids", {10, 70}}});

  const auto* event = bus.waitFor(QStringLiteral("change_lang"));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->fromWindowId, 0);
  EXPECT_EQ(event->arguments, (Json{{"windowId", 70}, {"lang", "en_US"}}));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("快捷键"));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(client_->isShowing(10));
  EXPECT_FALSE(client_->isShowing(20));
}

TEST_F(ToolWindowClientTest, ABadFrameFromTheHubEndsTheWindowWithoutACrash) {
  bool lost = false;
  bool closed = false;
  QObject::connect(client_.get(), &ToolWindowClient::hubLost, [&] { lost = true; });
  QObject::connect(window_.get(), &multi_window::_MultiSubWindow::closed, [&] { closed = true; });
  // The window is shown first, so the test can then see that ending it hid the window.
  send(Json{{"type", "control"}, {"op", {{"op", "show"}}}});
  QByteArray oversized(4, Qt::Uninitialized);
  // A 4-byte big-endian length of 4294967280 with no body follows. The client must end on it
  // instead of waiting for the rest.
  qToBigEndian<quint32>(0xfffffff0, oversized.data());
  sendBytes(oversized);
  ASSERT_TRUE(base::processEventsUntil([&] { return lost; }, kWaitMs));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(window_->isVisible());
  client_->invokeMethod(0, QStringLiteral("after_the_end"));  // harmless now
}

TEST_F(ToolWindowClientTest, ARefusedWindowCloses) {
  bool lost = false;
  QObject::connect(client_.get(), &ToolWindowClient::hubLost, [&] { lost = true; });
  // The refusal arrives and the hub side then closes. The client must report hubLost and stay
  // unregistered.
  send(Json{{"type", "refused"}, {"reason", "window 70 is already registered"}});
  hubSide_->disconnectFromServer();
  ASSERT_TRUE(base::processEventsUntil([&] { return lost; }, kWaitMs));
  EXPECT_FALSE(client_->isRegistered());
}
