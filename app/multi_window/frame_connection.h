#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QCoroTask>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include "app/multi_window/frame_codec.h"

namespace multi_window {

// One local-socket connection carrying frames. Sending only queues bytes, so a sender never waits
// for its peer; frames sent before the socket has connected go out once it has. A bad frame drops
// the connection with a log line. The close handler runs exactly once.
// Large frames are parsed in a worker; frames are still handed over in the order they came, and a
// peer that closes after sending has its frames handed over before the close.
class FrameConnection : public QObject {
  Q_OBJECT
 public:
  using FrameHandler = std::function<void(const Json& message)>;
  using CloseHandler = std::function<void(const QString& reason)>;

  // Takes ownership of the socket. `peerName` only labels log lines.
  FrameConnection(QLocalSocket* socket, QString peerName, QObject* parent = nullptr);
  ~FrameConnection() override;

  void setHandlers(FrameHandler onFrame, CloseHandler onClose);
  void setPeerName(const QString& name) { peerName_ = name; }
  // The largest frame this connection accepts from now on.
  void setMaxFrameBytes(qsizetype bytes) { reader_.setMaxFrameBytes(bytes); }

  void send(const Json& message);
  // Hands queued bytes to the system without waiting for the peer to read them.
  void flush();
  // Closes once everything sent so far has been written.
  void closeAfterWriting();
  // Ends the connection at once because the peer misbehaved.
  void drop(const QString& reason);

  bool isFinished() const { return finished_; }
  // A large frame is being parsed in a worker; what arrives meanwhile waits behind it.
  bool isParsing() const { return parsing_; }
  const QLocalSocket& socket() const { return *socket_; }

 private:
  void writeWaiting();
  void readFrames();
  // Hands over the whole frames read so far, up to the first one that goes to the worker.
  void deliverFrames();
  QCoro::Task<void> parseInWorker(QByteArray holder, std::string_view body);
  void onPeerGone(const QString& reason);
  void finish(const QString& reason);

  QLocalSocket* socket_;
  QString peerName_;
  FrameReader reader_;
  std::vector<QByteArray> waiting_;
  FrameHandler onFrame_;
  CloseHandler onClose_;
  bool finished_ = false;
  bool parsing_ = false;
  // The peer's close, held back until the frames it sent before it have been handed over.
  std::optional<QString> peerGone_;
};

}  // namespace multi_window
