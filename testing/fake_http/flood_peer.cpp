#include "testing/fake_http/flood_peer.h"

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace fake_http {
namespace {

constexpr int kFloodWaitMs = 100;

void floodOne(QTcpSocket& socket, const std::shared_ptr<std::atomic<bool>>& stopping, std::atomic<qint64>& bytes) {
  QByteArray head;
  while (!stopping->load() && socket.state() == QAbstractSocket::ConnectedState && !head.contains("\r\n\r\n")) {
    if (socket.waitForReadyRead(kFloodWaitMs)) head += socket.readAll();
  }
  socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
  const QByteArray chunk(64 * 1024, 'f');
  while (!stopping->load() && socket.state() == QAbstractSocket::ConnectedState) {
    socket.readAll();  // the rest of a posted body
    if (socket.bytesToWrite() < 4 * chunk.size()) {
      socket.write(chunk);
      bytes += chunk.size();
    }
    socket.waitForBytesWritten(kFloodWaitMs);
  }
}

}  // namespace

FloodPeer::FloodPeer() {
  QSemaphore listening;
  auto state = state_;
  auto stopping = std::shared_ptr<std::atomic<bool>>(state, &state->isStopping);
  thread_ = QThread::create([state, stopping, &listening] {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    state->port = server.serverPort();
    listening.release();
    while (!stopping->load()) {
      if (!server.waitForNewConnection(kFloodWaitMs)) continue;
      std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
      if (!socket) continue;
      state->isOpen = true;
      floodOne(*socket, stopping, state->bytes);
      socket->abort();
      state->isOpen = false;
    }
  });
  thread_->start();
  listening.acquire();
}

FloodPeer::~FloodPeer() {
  state_->isStopping = true;
  thread_->wait();
  delete thread_;
}

QString FloodPeer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1").arg(state_->port.load()) + path;
}

}  // namespace fake_http
