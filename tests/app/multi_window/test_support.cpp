/*
 * Shared helpers for the multi-window tests. RawPeer feeds every byte that arrives on its socket
 * into a FrameReader and queues the whole frames, which the wait methods hand out while pumping
 * the event loop. BusRecorder keeps each bus event in a vector that callers scan. HubTest builds
 * each hub in a fixed order: the old hub and scope are dropped and queued work is settled, then a
 * new main scope with id 0 is made, and the hub listens on a name inside the test's own temporary
 * directory. Only then is the hub registered as the service and the message handler installed.
 */
#include "tests/app/multi_window/test_support.h"

#include "app/multi_window/window_message_handler.h"
#include "foundation/services_wrapper/services_factory.h"

namespace multi_window_test {

multi_window::HubOptions hubOptions(const QString& executable, int registrationTimeoutMs) {
  multi_window::HubOptions options;
  options.executable = executable;
  options.registrationTimeoutMs = registrationTimeoutMs;
  return options;
}

RawPeer::RawPeer(const QString& serverName) {
  // Reading on readyRead queues frames even while no test code is waiting for them.
  QObject::connect(&socket_, &QLocalSocket::readyRead, [this] { readAll(); });
  socket_.connectToServer(serverName);
  socket_.waitForConnected(kWaitMs);
}

void RawPeer::send(const Json& message) { sendBytes(multi_window::encodeFrame(message)); }

void RawPeer::sendBytes(const QByteArray& bytes) {
  socket_.write(bytes);
  socket_.flush();
}

void RawPeer::readAll() {
  reader_.append(socket_.readAll());
  // The loop drains every complete frame in the buffer. After one bad frame, broken_ stays set, so
  // later bytes are buffered but never decoded.
  while (!broken_) {
    Json message;
    QString error;
    const auto status = reader_.next(message, error);
    if (status == multi_window::FrameReader::Status::needMore) return;
    if (status == multi_window::FrameReader::Status::error) {
      ADD_FAILURE() << "the hub sent a bad frame: " << error.toStdString();
      broken_ = true;
      return;
    }
    frames_.push_back(std::move(message));
  }
}

Json RawPeer::nextFrame(int waitMs) {
  // The wait ends at the first queued frame, or as soon as the socket is no longer connected, so a
  // closed peer does not cost the whole waitMs.
  base::processEventsUntil([this] { return !frames_.empty() || socket_.state() != QLocalSocket::ConnectedState; },
                           waitMs);
  // This reads once more so that bytes still in the socket when the wait ended are decoded as
  // well.
  readAll();
  if (frames_.empty()) return Json();
  Json frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

Json RawPeer::nextFrameOfType(const char* type, int waitMs) {
  for (;;) {
    Json frame = nextFrame(waitMs);
    // Each call to nextFrame waits up to waitMs, so a stream of other frames can stretch the total
    // wait. A null frame ends the loop.
    if (frame.is_null() || frame.value("type", "") == type) return frame;
  }
}

bool RawPeer::waitDisconnected(int waitMs) {
  return base::processEventsUntil([this] { return socket_.state() == QLocalSocket::UnconnectedState; }, waitMs);
}

Json RawPeer::registerAs(int windowId, const QString& token) {
  send(Json{{"type", "register"}, {"windowId", windowId}, {"token", token.toStdString()}});
  for (;;) {
    Json frame = nextFrame();
    if (frame.is_null()) return frame;
    const std::string type = frame.value("type", "");
    // Any other frame type, such as a window list, is skipped while waiting for the answer.
    if (type == "registered" || type == "refused") return frame;
  }
}

BusRecorder::BusRecorder() {
  subscription_ = event_wrapper::registerGlobalEvent<multi_window::OnMultiWindowEvent>(
      [this](const multi_window::OnMultiWindowEvent& e) { events_.push_back(e); });
}

const multi_window::OnMultiWindowEvent* BusRecorder::waitFor(const QString& method, int waitMs) {
  const multi_window::OnMultiWindowEvent* found = nullptr;
  base::processEventsUntil(
      [&] {
        for (const auto& e : events_) {
          if (e.method == method) {
            // The pointer points into events_. A later push_back may reallocate the vector, so use
            // the pointer before more events can arrive.
            found = &e;
            return true;
          }
        }
        return false;
      },
      waitMs);
  return found;
}

int BusRecorder::count(const QString& method) const {
  int n = 0;
  for (const auto& e : events_) n += e.method == method ? 1 : 0;
  return n;
}

void HubTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  makeHub({});
}

void HubTest::TearDown() {
  // The hub goes before its scope, and queued deliveries run before the scope ends.
  hub_.reset();
  settle();
  scope_.reset();
}

void HubTest::makeHub(multi_window::HubOptions options) {
  // A fresh main window each time: the registry keeps the first service it is given.
  hub_.reset();
  scope_.reset();
  // This lets work queued by the old hub run out before the new main scope exists.
  settle();
  scope_ = std::make_unique<base::WindowScope>(0);
  options.serverName = hubName();
  hub_ = std::make_shared<multi_window::MultiWindowHub>(std::move(options));
  // The ASSERT only returns from makeHub, so the service is not registered for a hub that could
  // not listen.
  ASSERT_TRUE(hub_->listen()) << hub_->errorString().toStdString();
  services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
  multi_window::installWindowMessageHandler();
}

// This runs the event loop for a 20 ms delay.
void HubTest::settle() { base::runToCompletion(base::delay(20)); }

}  // namespace multi_window_test
