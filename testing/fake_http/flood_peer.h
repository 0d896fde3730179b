#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

class QThread;

namespace fake_http {

// A hostile HTTP peer on a thread of its own: it answers each connection, once the request's head is
// in, with a 200 head and then a body without end, written as fast as the socket takes it. The
// endless answers of FakeHttpServer go out only as the test's own event loop turns, so the client's
// HTTP thread always outruns them; this one can outrun the client.
class FloodPeer {
 public:
  FloodPeer();
  ~FloodPeer();
  FloodPeer(const FloodPeer&) = delete;
  FloodPeer& operator=(const FloodPeer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  QString url(const QString& path) const;
  // Body bytes handed to the sockets so far, and whether a connection is still open.
  qint64 bytesSent() const { return state_->bytes.load(); }
  bool isConnectionOpen() const { return state_->isOpen.load(); }

 private:
  struct State {
    std::atomic<qint64> bytes{0};
    std::atomic<bool> isOpen{false};
    std::atomic<bool> isStopping{false};
    std::atomic<int> port{0};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  QThread* thread_ = nullptr;
};

}  // namespace fake_http
