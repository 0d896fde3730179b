#include "app/multi_window/frame_connection.h"

#include <QPointer>

#include "foundation/log_wrapper/log_x.h"

namespace multi_window {

FrameConnection::FrameConnection(QLocalSocket* socket, QString peerName, QObject* parent)
    : QObject(parent), socket_(socket), peerName_(std::move(peerName)) {
  socket_->setParent(this);
  connect(socket_, &QLocalSocket::connected, this, &FrameConnection::writeWaiting);
  connect(socket_, &QLocalSocket::readyRead, this, &FrameConnection::readFrames);
  connect(socket_, &QLocalSocket::disconnected, this, [this] { finish(QStringLiteral("connection closed")); });
  connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
    // A peer closing is reported by disconnected; anything else before or during the connection ends it.
    if (error == QLocalSocket::PeerClosedError) return;
    finish(socket_->errorString());
  });
}

FrameConnection::~FrameConnection() {
  // The socket dies with us and may still signal while it does; nobody must hear it.
  socket_->disconnect(this);
  onFrame_ = nullptr;
  onClose_ = nullptr;
}

void FrameConnection::setHandlers(FrameHandler onFrame, CloseHandler onClose) {
  onFrame_ = std::move(onFrame);
  onClose_ = std::move(onClose);
}

void FrameConnection::send(const Json& message) {
  if (finished_) return;
  waiting_.push_back(encodeFrame(message));
  writeWaiting();
}

void FrameConnection::writeWaiting() {
  if (finished_ || socket_->state() != QLocalSocket::ConnectedState) return;
  for (const QByteArray& frame : waiting_) socket_->write(frame);
  waiting_.clear();
}

void FrameConnection::flush() {
  if (!finished_ && socket_->state() == QLocalSocket::ConnectedState) socket_->flush();
}

void FrameConnection::closeAfterWriting() {
  if (finished_) return;
  writeWaiting();
  if (socket_->state() == QLocalSocket::UnconnectedState) {
    finish(QStringLiteral("connection closed"));
    return;
  }
  socket_->disconnectFromServer();
}

void FrameConnection::drop(const QString& reason) {
  if (finished_) return;
  LogX::w(QStringLiteral("multi-window: dropping the connection to %1: %2").arg(peerName_, reason));
  finish(reason);
  socket_->abort();
}

void FrameConnection::readFrames() {
  if (finished_) return;
  reader_.append(socket_->readAll());
  QPointer<FrameConnection> self(this);
  while (self && !finished_) {
    Json message;
    QString error;
    const FrameReader::Status status = reader_.next(message, error);
    if (status == FrameReader::Status::needMore) return;
    if (status == FrameReader::Status::error) {
      drop(error);
      return;
    }
    if (onFrame_) onFrame_(message);
  }
}

void FrameConnection::finish(const QString& reason) {
  if (finished_) return;
  finished_ = true;
  waiting_.clear();
  if (onClose_) {
    CloseHandler handler = std::move(onClose_);
    onClose_ = nullptr;
    handler(reason);
  }
}

}  // namespace multi_window
