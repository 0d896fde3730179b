#include "testing/fake_http/fake_http_server.h"

#include <stdexcept>

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "foundation/base/async.h"

namespace fake_http {
namespace {

// Gives the text that routes are compared against. Methods outside this list are recorded as
// "UNKNOWN".
QByteArray methodText(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Options:
      return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
      return "PATCH";
    case QHttpServerRequest::Method::Connect:
      return "CONNECT";
    case QHttpServerRequest::Method::Trace:
      return "TRACE";
    default:
      return "UNKNOWN";
  }
}

// Only supplies the status line's wording. An unlisted code such as 418 still goes out with its
// own number, followed by "Status".
QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

bool hasHeader(const HeaderList& headers, const QByteArray& name) {
  for (const auto& header : headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void writeHead(QTcpSocket* socket, const FakeReply& reply) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  for (const auto& header : reply.headers) head += header.first + ": " + header.second + "\r\n";
  if (reply.kind == FakeReply::Kind::endless || reply.kind == FakeReply::Kind::drip) {
    // Without a length the body runs until the connection closes.
    if (!hasHeader(reply.headers, "Connection")) head += "Connection: close\r\n";
  } else if (!hasHeader(reply.headers, "Content-Length")) {
    // Counts the whole body, even for the head-then kinds, so their peer gets fewer bytes than
    // announced. A Content-Length the caller set is kept as given.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  }
  head += "\r\n";
  socket->write(head);
}

// Runs on the event loop after any delay. Stall writes nothing and leaves the socket open; drop
// closes the socket without sending a head.
void perform(QTcpSocket* socket, const FakeReply& reply, const std::shared_ptr<EndlessCount>& endless) {
  switch (reply.kind) {
    case FakeReply::Kind::stall:
      return;
    case FakeReply::Kind::drop:
      socket->disconnectFromHost();
      return;
    case FakeReply::Kind::respond:
      writeHead(socket, reply);
      socket->write(reply.body);
      return;
    case FakeReply::Kind::headThenStall:
    case FakeReply::Kind::headThenDrop:
      writeHead(socket, reply);
      socket->write(reply.body.left(reply.partialBytes));
      // disconnectFromHost sends what is buffered first, so the peer gets the partial body.
      if (reply.kind == FakeReply::Kind::headThenDrop) socket->disconnectFromHost();
      return;
    case FakeReply::Kind::drip: {
      writeHead(socket, reply);
      // With an empty body or an interval of zero or less, only the head is sent and the
      // connection then stays silent.
      if (reply.body.isEmpty() || reply.dripEveryMs <= 0) return;
      // The timer is a child of the socket, so it goes when the socket does. The index wraps
      // around the body: "ab" is sent as a, b, a, b, and so on, one byte per tick.
      auto* tap = new QTimer(socket);
      auto next = std::make_shared<qsizetype>(0);
      QObject::connect(tap, &QTimer::timeout, socket, [socket, body = reply.body, next] {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        socket->write(body.mid(*next, 1));
        *next = (*next + 1) % body.size();
      });
      tap->start(reply.dripEveryMs);
      return;
    }
    case FakeReply::Kind::endless: {
      writeHead(socket, reply);
      if (reply.body.isEmpty()) return;
      // Topped up as the peer reads, so the server holds only a few chunks at a time.
      const QByteArray chunk = reply.body;
      // The connection counts as open until the socket emits disconnected. bytes counts the chunks
      // queued, not what the peer has read.
      ++endless->open;
      QObject::connect(socket, &QAbstractSocket::disconnected, socket, [endless] { --endless->open; });
      const auto topUp = [socket, chunk, endless] {
        // Keeps about four chunks queued: with the default 64 KiB chunk, writing stops once 256
        // KiB are waiting. Each bytesWritten signal then tops the queue up again.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size()) {
          socket->write(chunk);
          endless->bytes += chunk.size();
        }
      };
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
      topUp();
      return;
    }
  }
}

}  // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const {
  for (const auto& entry : headers) {
    if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return entry.second;
  }
  return QByteArray();
}

QList<QPair<QString, QString>> RecordedRequest::formFields() const {
  QByteArray text = body;
  // Done before decoding, so a raw "+" becomes a space while an encoded "%2B" still decodes to
  // "+".
  text.replace('+', ' ');  // form encoding may write blanks as "+"
  return QUrlQuery(QString::fromUtf8(text)).queryItems(QUrl::FullyDecoded);
}

QString RecordedRequest::formValue(const QString& key) const {
  // Parses the body again on every call and answers the first field with the key. A missing key
  // gives a null QString.
  for (const auto& field : formFields()) {
    if (field.first == key) return field.second;
  }
  return QString();
}

Json RecordedRequest::json() const { return Json::parse(body.constBegin(), body.constEnd()); }

FakeReply FakeReply::json(const Json& value, int status) {
  return text(QByteArray::fromStdString(value.dump()), status, "application/json; charset=utf-8");
}

// Every maker builds on this, and it always adds a Content-Type header. A later
// withHeader("Content-Type", ...) therefore replaces that header rather than adding a second one.
FakeReply FakeReply::text(const QByteArray& body, int status, const QByteArray& contentType) {
  FakeReply reply;
  reply.status = status;
  reply.body = body;
  reply.headers.append({"Content-Type", contentType});
  return reply;
}

FakeReply FakeReply::bytes(const QByteArray& body, const QByteArray& contentType) {
  return text(body, 200, contentType);
}

FakeReply FakeReply::stall() {
  FakeReply reply;
  reply.kind = Kind::stall;
  return reply;
}

FakeReply FakeReply::endless(const QByteArray& chunk, const QByteArray& contentType) {
  FakeReply reply = text(chunk, 200, contentType);
  reply.kind = Kind::endless;
  return reply;
}

FakeReply FakeReply::drip(int everyMs, const QByteArray& chunk, const QByteArray& contentType) {
  FakeReply reply = text(chunk, 200, contentType);
  reply.kind = Kind::drip;
  reply.dripEveryMs = everyMs;
  return reply;
}

FakeReply FakeReply::redirect(const QByteArray& location, int status) {
  // The body is empty, so the redirect goes out with Content-Length 0 and a text Content-Type
  // alongside Location.
  return text(QByteArray(), status).withHeader("Location", location);
}

FakeReply FakeReply::drop() {
  FakeReply reply;
  reply.kind = Kind::drop;
  return reply;
}

// Replaces the value of the first header whose name matches regardless of case, keeping its place
// and spelling. It appends only when no header matches.
FakeReply& FakeReply::withHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& header : headers) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = value;
      return *this;
    }
  }
  headers.append({name, value});
  return *this;
}

FakeReply& FakeReply::withStatus(int code) {
  status = code;
  return *this;
}

FakeReply& FakeReply::after(int ms) {
  delayMs = ms;
  return *this;
}

// Turns any reply into a head-then kind. If bytes is larger than the body, the whole body is sent,
// since QByteArray::left clamps to the size.
FakeReply& FakeReply::cutAfter(qint64 bytes, Kind then) {
  partialBytes = bytes;
  kind = then;
  return *this;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QAbstractHttpServer(parent) {}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::start(quint16 port) {
  // listen answers 0 when it cannot bind, and that is turned into a throw.
  port_ = listen(QHostAddress::LocalHost, port);
  if (port_ == 0) throw std::runtime_error("fake HTTP server cannot listen on port " + std::to_string(port));
  return port_;
}

void FakeHttpServer::stop() {
  // Closing the listeners refuses new connects. Every QTcpSocket among this object's children is
  // aborted at once, including stalled, dripping and endless answers.
  for (QTcpServer* server : servers()) server->close();
  for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
}

QString FakeHttpServer::url(const QString& pathAndQuery) const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port_) + pathAndQuery;
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, FakeReply reply) {
  route(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
  // Appended and never replaced. Because replyFor walks the list backwards, a newer route for the
  // same method and path hides the older one.
  routes_.push_back(Route{method, path, std::move(handler)});
}

void FakeHttpServer::clearRoutes() { routes_.clear(); }

// Compares the decoded path only, so requests that differ just in their query all match.
QList<RecordedRequest> FakeHttpServer::requestsTo(const QString& path) const {
  QList<RecordedRequest> matching;
  for (const auto& request : requests_) {
    if (request.path == path) matching.append(request);
  }
  return matching;
}

RecordedRequest FakeHttpServer::lastRequest() const {
  if (requests_.isEmpty()) throw std::logic_error("the fake HTTP server has received no request");
  return requests_.last();
}

bool FakeHttpServer::waitForRequests(int count, int deadlineMs) {
  // Keeps the event loop running so requests can arrive and be recorded while this waits.
  return base::processEventsUntil([this, count] { return requests_.size() >= count; }, deadlineMs);
}

// Binds port 0 to get a free loopback port, then closes the probe, so nothing listens on that port
// when it is returned.
quint16 FakeHttpServer::refusedPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free loopback port");
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

std::optional<FakeReply> FakeHttpServer::replyFor(const RecordedRequest& request) const {
  // Searches newest first. The method matches ignoring case or "*"; the path must equal the
  // decoded path exactly or be "*". With GET "*" added before GET "/a", "/a" goes to the second
  // route and "/b" to the first.
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    const bool methodMatches = it->method == "*" || it->method.compare(request.method, Qt::CaseInsensitive) == 0;
    const bool pathMatches = it->path == QLatin1String("*") || it->path == request.path;
    if (!methodMatches || !pathMatches) continue;
    // A failing handler answers 500 with its text instead of unwinding through Qt's server.
    try {
      return it->handler(request);
    } catch (const std::exception& e) {
      return FakeReply::text(QByteArray("handler failed: ") + e.what(), 500);
    }
  }
  return std::nullopt;
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  RecordedRequest recorded;
  recorded.method = methodText(request.method());
  recorded.url = request.url();
  recorded.path = request.url().path(QUrl::FullyDecoded);
  recorded.query = request.query();
  recorded.headers = request.headers();
  recorded.body = request.body();
  requests_.append(recorded);

  // The request is recorded before routing, so unrouted requests and requests whose handler throws
  // are still recorded.
  const FakeReply reply = replyFor(recorded).value_or(FakeReply::text("no route", 404));
  // Always from the event loop, never inside the server's own request handling; the socket as
  // context drops the reply when the peer has gone meanwhile.
  QTimer::singleShot(reply.delayMs, socket, [socket, reply, endless = endless_] { perform(socket, reply, endless); });
  // Answering true tells Qt's server the request was handled, so it does not call missingHandler
  // for it.
  return true;
}

void FakeHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
  // Writes the 404 straight away rather than through a timer.
  perform(socket, FakeReply::text("no route", 404), endless_);
}

}  // namespace fake_http
