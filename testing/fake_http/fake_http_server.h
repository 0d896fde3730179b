#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "foundation/base/json.h"

// A generic HTTP peer on loopback for tests and the local stand-in stack. Tests register routes
// with canned or computed replies, make a route stall, drop the connection or answer wrong, and
// read back every request the server received.
namespace fake_http {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
  QByteArray method;  // "GET", "POST", ...
  QUrl url;           // as the server saw it (proxied requests carry the whole target URL)
  QString path;       // decoded path without the query
  QUrlQuery query;
  HeaderList headers;
  QByteArray body;

  // Case-insensitive; empty when absent.
  QByteArray header(const QByteArray& name) const;
  // The body read as application/x-www-form-urlencoded, decoded, in order.
  QList<QPair<QString, QString>> formFields() const;
  QString formValue(const QString& key) const;
  // The body parsed as JSON; throws nlohmann's parse error when it is not JSON.
  Json json() const;
};

struct FakeReply {
  enum class Kind {
    respond,        // the whole answer
    stall,          // read the request, never answer
    drop,           // close the connection without an answer
    headThenStall,  // status, headers and the first partialBytes of the body, then nothing more
    headThenDrop,   // the same, then close the connection
    endless,        // status and headers, then the body over and over until the peer goes
    drip,           // status and headers, then one byte of the body every dripEveryMs, for ever
  };

  Kind kind = Kind::respond;
  int status = 200;
  HeaderList headers;
  QByteArray body;
  int delayMs = 0;          // wait this long before doing any of the above
  qint64 partialBytes = 0;  // for the head-then kinds
  int dripEveryMs = 0;      // for drip

  static FakeReply json(const Json& value, int status = 200);
  static FakeReply text(const QByteArray& body, int status = 200,
                        const QByteArray& contentType = "text/plain; charset=utf-8");
  static FakeReply bytes(const QByteArray& body, const QByteArray& contentType = "application/octet-stream");
  static FakeReply stall();
  static FakeReply drop();
  // A body that never ends (no Content-Length unless one is set), made of `chunk` repeated.
  static FakeReply endless(const QByteArray& chunk = QByteArray(64 * 1024, 'x'),
                           const QByteArray& contentType = "application/octet-stream");

  // An answer that never ends and never goes quiet for long: one byte of `chunk` (over and over) every
  // `everyMs`, without a length.
  static FakeReply drip(int everyMs, const QByteArray& chunk = "x",
                        const QByteArray& contentType = "application/octet-stream");
  // A redirect with `status` (301, 302, 307, 308) to `location`.
  static FakeReply redirect(const QByteArray& location, int status = 307);

  FakeReply& withHeader(const QByteArray& name, const QByteArray& value);
  FakeReply& withStatus(int code);
  FakeReply& after(int ms);
  // Sends the head and `bytes` of the body, then stalls or drops.
  FakeReply& cutAfter(qint64 bytes, Kind then);
};

// What the server's endless answers have sent, and how many of their connections are still open.
struct EndlessCount {
  qint64 bytes = 0;
  int open = 0;
};

class FakeHttpServer : public QAbstractHttpServer {
 public:
  using Handler = std::function<FakeReply(const RecordedRequest&)>;

  explicit FakeHttpServer(QObject* parent = nullptr);
  ~FakeHttpServer() override;

  // Listens on 127.0.0.1 at `port` (0: any free port) and answers the port; throws when it cannot.
  quint16 start(quint16 port = 0);
  // Stops listening and closes open connections: later connects are refused.
  void stop();
  quint16 port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `pathAndQuery` ("/x?y=1").
  QString url(const QString& pathAndQuery = QString()) const;

  // method "*" matches any method, path "*" any path; the latest matching route wins.
  // Requests without a route get 404.
  void route(const QByteArray& method, const QString& path, FakeReply reply);
  void route(const QByteArray& method, const QString& path, Handler handler);
  void clearRoutes();

  QList<RecordedRequest> requests() const { return requests_; }
  QList<RecordedRequest> requestsTo(const QString& path) const;
  // Throws std::logic_error when nothing was received.
  RecordedRequest lastRequest() const;
  void clearRequests() { requests_.clear(); }
  // Runs the event loop until `count` requests have arrived; answers whether they did.
  bool waitForRequests(int count, int deadlineMs = 5000);

  // Body bytes written by endless answers so far, and how many of their connections the peer has not
  // closed: a client that refused such an answer must close its connection, not drain it for ever.
  qint64 endlessBytesSent() const { return endless_->bytes; }
  int openEndlessConnections() const { return endless_->open; }

  // A loopback port nothing listens on, for refused-connection cases.
  static quint16 refusedPort();

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Route {
    QByteArray method;
    QString path;
    Handler handler;
  };

  std::optional<FakeReply> replyFor(const RecordedRequest& request) const;

  quint16 port_ = 0;
  std::vector<Route> routes_;
  QList<RecordedRequest> requests_;
  std::shared_ptr<EndlessCount> endless_ = std::make_shared<EndlessCount>();
};

}  // namespace fake_http
