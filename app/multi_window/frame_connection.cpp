#include "app/multi_window/frame_connection.h"

#include <memory>

#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>

#include "foundation/base/async.h"
#include "foundation/base/worker_task.h"
#include "foundation/log_wrapper/log_x.h"

namespace multi_window {

FrameConnection::FrameConnection(QLocalSocket* socket, QString peerName, QObject* parent)
    : QObject(parent), socket_(socket), peerName_(std::move(peerName)) {
  socket_->setParent(this);
  connect(socket_, &QLocalSocket::connected, this, &FrameConnection::writeWaiting);
  connect(socket_, &QLocalSocket::readyRead, this, &FrameConnection::readFrames);
  connect(socket_, &QLocalSocket::disconnected, this, [this] { onPeerGone(QStringLiteral("connection closed")); });
  connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
    // A peer closing is reported by disconnected; anything else before or during the connection ends it.
    if (error == QLocalSocket::PeerClosedError) return;
    onPeerGone(socket_->errorString());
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
  // Bytes that come while a frame parses wait in the reader: the cap in force for a frame is the one
  // its predecessors left (a registration raises it), so nothing is cut ahead of them.
  if (!parsing_) deliverFrames();
}

void FrameConnection::deliverFrames() {
  QPointer<FrameConnection> self(this);
  while (self && !finished_ && !parsing_) {
    QByteArray holder;
    std::string_view body;
    QString error;
    const FrameReader::Status status = reader_.nextBody(holder, body, error);
    if (status == FrameReader::Status::needMore) break;
    if (status == FrameReader::Status::error) {
      drop(error);
      return;
    }
    if (static_cast<qsizetype>(body.size()) >= kParseInWorkerBytes) {
      parsing_ = true;
      base::launch(parseInWorker(std::move(holder), body), QStringLiteral("multi-window: parsing a frame"));
      return;
    }
    std::optional<Json> message = parseFrameBody(body, error);
    if (!message) {
      drop(error);
      return;
    }
    if (onFrame_) onFrame_(*message);
  }
  if (self && !finished_ && !parsing_ && peerGone_) finish(*peerGone_);
}

QCoro::Task<void> FrameConnection::parseInWorker(QByteArray holder, std::string_view body) {
  QPointer<FrameConnection> self(this);
  struct Parsed {
    std::optional<Json> message;
    QString error;
  };
  auto parsed = std::make_shared<Parsed>();
  // The worker keeps its own share of the bytes: the reader copies its buffer before it changes it.
  auto parsing = base::runInWorker([parsed, holder, body] { parsed->message = parseFrameBody(body, parsed->error); });
  // Freeing tens of thousands of values is the last of a large frame's cost; a worker bears it.
  const auto letGo = qScopeGuard([&parsed] { base::workerPool().start([done = std::move(parsed)] {}); });
  try {
    co_await std::move(parsing);
  } catch (const std::exception& e) {
    parsed->message.reset();
    parsed->error = QStringLiteral("frame could not be read: ") + QString::fromUtf8(e.what());
  }
  // The connection may have been dropped or deleted meanwhile; then the frame has nobody to go to.
  if (!self) co_return;
  parsing_ = false;
  if (finished_) co_return;
  if (!parsed->message) {
    drop(parsed->error);
    co_return;
  }
  if (onFrame_) onFrame_(*parsed->message);
  if (self) deliverFrames();
}

void FrameConnection::onPeerGone(const QString& reason) {
  // What the peer sent before it went is still its say: a window's last call often comes just before
  // it closes.
  if (parsing_) {
    if (!peerGone_) peerGone_ = reason;
    return;
  }
  finish(reason);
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
