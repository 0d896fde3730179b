/*
 * Answers upload requests in memory: handleRequest notes the request's socket, the base server
 * passes every request to answer, and answer sends root POSTs to formUpload and paths under
 * /buckets/ to multipartStep. Each step first asks scripted whether a test has set a behaviour for
 * it. Otherwise the request is checked, and completed uploads and form files are kept in objects_
 * by key. When holdPartsUntil is set, successful part replies are not returned at once: holdPart
 * queues them as raw HTTP with their sockets, and releaseHeld later writes them in reverse order.
 */
#include "testing/fake_upload/fake_upload_server.h"

#include <QCryptographicHash>
#include <QTimer>

namespace fake_upload {
namespace {

using fake_http::FakeReply;
using fake_http::RecordedRequest;

QByteArray md5Hex(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex(); }

// Takes the first ';'-separated piece starting with "name=" and strips one pair of surrounding
// quotes; for `form-data; name="file"; filename="a.txt"` and name "name" it gives "file", since
// "filename=" does not start with "name=". Returns empty when no piece matches.
QByteArray headerParam(const QByteArray& header, const QByteArray& name) {
  for (QByteArray piece : header.split(';')) {
    piece = piece.trimmed();
    if (!piece.startsWith(name + '=')) continue;
    QByteArray value = piece.mid(name.size() + 1);
    if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2) value = value.mid(1, value.size() - 2);
    return value;
  }
  return QByteArray();
}

}  // namespace

QString makeUploadToken(const QString& bucket) {
  // The token is "fake-ak:fake-sign:" followed by the URL-safe base64 of this JSON policy.
  const Json policy = {{"scope", bucket.toStdString()}, {"deadline", 4102444800}};
  return QStringLiteral("fake-ak:fake-sign:") +
         QString::fromLatin1(QByteArray::fromStdString(policy.dump()).toBase64(QByteArray::Base64UrlEncoding));
}

// Returns nothing unless the type is multipart/form-data with a boundary. A body that breaks off
// mid-part keeps the fields parsed before the break.
QList<FormField> parseMultipartForm(const QByteArray& contentType, const QByteArray& body) {
  QList<FormField> fields;
  const QByteArray boundary = headerParam(contentType, "boundary");
  if (!contentType.trimmed().startsWith("multipart/form-data") || boundary.isEmpty()) return fields;
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") break;  // the closing delimiter
    // Assumes a CRLF ends each delimiter line.
    pos += 2;                             // CRLF after the delimiter
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
    // Stops when a part has no blank line before the next delimiter, or no next delimiter at all.
    if (headEnd < 0 || next < 0 || headEnd > next) break;
    FormField field;
    for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
      const QByteArray trimmed = line.trimmed();
      const qsizetype colon = trimmed.indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = trimmed.left(colon).trimmed().toLower();
      const QByteArray value = trimmed.mid(colon + 1).trimmed();
      if (name == "content-disposition") {
        field.name = QString::fromUtf8(headerParam(value, "name"));
        field.fileName = QString::fromUtf8(headerParam(value, "filename"));
      } else if (name == "content-type") {
        field.contentType = value;
      }
    }
    // The data runs from after the blank line up to the CRLF that comes before the next delimiter.
    field.data = body.mid(headEnd + 4, next - headEnd - 4);
    fields.append(field);
    // Points at the next delimiter itself, which the loop's top then skips.
    pos = next + 2;
  }
  return fields;
}

FakeUploadServer::FakeUploadServer(QString acceptedToken, QObject* parent)
    : FakeHttpServer(parent), acceptedToken_(std::move(acceptedToken)) {
  route("*", "*", [this](const RecordedRequest& request) { return answer(request); });
}

void FakeUploadServer::setBehaviour(Step step, Behaviour behaviour, int status, int partNumber) {
  // Only part behaviours keep their number; other steps are always stored under 0. Setting the
  // same step and part again replaces the earlier behaviour.
  behaviours_[{step, step == Step::part ? partNumber : 0}] = {behaviour, status};
}

void FakeUploadServer::holdPartsUntil(int inFlight, int totalParts, int settleMs) {
  holdInFlight_ = inFlight;
  holdTotal_ = totalParts;
  settleMs_ = settleMs;
}

std::optional<QByteArray> FakeUploadServer::storedObject(const QString& key) const {
  const auto it = objects_.find(key);
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

// currentSocket_ is set only while the base server handles this request, so holdPart can capture
// the socket its reply must go to.
bool FakeUploadServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  currentSocket_ = socket;
  const bool handled = FakeHttpServer::handleRequest(request, socket);
  currentSocket_ = nullptr;
  return handled;
}

FakeReply FakeUploadServer::error(int status, const QByteArray& text) const {
  return FakeReply::json({{"error", text.toStdString()}}, status).withHeader("X-Reqid", kReqId);
}

std::optional<FakeReply> FakeUploadServer::scripted(Step step, int partNumber, const QString& path) const {
  // An entry for this exact part comes first, then the step-wide entry under 0.
  auto it = behaviours_.find({step, partNumber});
  if (it == behaviours_.end()) it = behaviours_.find({step, 0});
  if (it == behaviours_.end()) return std::nullopt;
  switch (it->second.first) {
    case Behaviour::right:
      return std::nullopt;
    case Behaviour::fail:
      return error(it->second.second, "scripted failure");
    case Behaviour::stall:
      return FakeReply::stall();
    case Behaviour::drop:
      return FakeReply::drop();
    case Behaviour::wrongAnswer:
      return FakeReply::text("<html>not the storage</html>", 200, "text/html").withHeader("X-Reqid", kReqId);
    case Behaviour::endless: {
      FakeReply reply = FakeReply::endless(QByteArray(64 * 1024, '{'), "application/json");
      reply.status = it->second.second;
      return reply;
    }
    case Behaviour::redirect:
      return FakeReply::redirect((redirectTarget_ + path).toUtf8(), it->second.second);
  }
  return std::nullopt;
}

FakeReply FakeUploadServer::answer(const RecordedRequest& request) {
  if (request.method == "POST" && (request.path == QLatin1String("/") || request.path.isEmpty())) {
    return formUpload(request);
  }
  if (request.path.startsWith(QLatin1String("/buckets/"))) return multipartStep(request);
  return error(404, "no such entry");
}

FakeReply FakeUploadServer::formUpload(const RecordedRequest& request) {
  // Recorded before any scripted reply, so a test can still inspect a form that was answered with
  // a failure.
  lastForm_ = parseMultipartForm(request.header("Content-Type"), request.body);
  if (auto scriptedReply = scripted(Step::form, 0, request.path)) return *scriptedReply;
  QString token;
  QString key;
  std::optional<QByteArray> file;
  for (const auto& field : lastForm_) {
    if (field.name == QLatin1String("token")) token = QString::fromUtf8(field.data);
    if (field.name == QLatin1String("key")) key = QString::fromUtf8(field.data);
    if (field.name == QLatin1String("file")) file = field.data;
  }
  // The token is checked before the file. A missing key field stores the object under an empty
  // key, and a repeated key overwrites.
  if (token != acceptedToken_) return error(401, "bad token");
  if (!file) return error(400, "file is empty");
  objects_[key] = *file;
  return FakeReply::json({{"hash", md5Hex(*file).toStdString()}, {"key", key.toStdString()}});
}

FakeReply FakeUploadServer::multipartStep(const RecordedRequest& request) {
  // /buckets/<bucket>/objects/<encoded key>/uploads[/<uploadId>[/<partNumber>]]
  const QStringList segments = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // For example "/buckets/b/objects/<k>/uploads/upload-1/3" splits into seven segments: init uses
  // five, complete six, and a part PUT seven.
  if (segments.size() < 5 || segments[2] != QLatin1String("objects") || segments[4] != QLatin1String("uploads")) {
    return error(404, "no such entry");
  }
  if (request.header("Authorization") != "UpToken " + acceptedToken_.toUtf8()) return error(401, "bad token");
  const QString bucket = segments[1];
  // "~" stands for an empty key; anything else is URL-safe base64.
  const QString key =
      segments[3] == QLatin1String("~")
          ? QString()
          : QString::fromUtf8(QByteArray::fromBase64(segments[3].toLatin1(), QByteArray::Base64UrlEncoding));

  if (segments.size() == 5 && request.method == "POST") {
    if (auto scriptedReply = scripted(Step::init, 0, request.path)) return *scriptedReply;
    const QString uploadId = QStringLiteral("upload-%1").arg(nextUploadId_++);
    uploads_[uploadId] = Upload{bucket, key, {}};
    return FakeReply::json({{"uploadId", uploadId.toStdString()}, {"expireAt", 4102444800}});
  }
  const auto upload = uploads_.find(segments[5]);
  // Any longer path whose upload id is unknown, including one already completed, gets 612.
  if (upload == uploads_.end()) return error(612, "no such uploadId");

  if (segments.size() == 7 && request.method == "PUT") {
    const int partNumber = segments[6].toInt();
    // Every PUT is recorded and counted in flight before it is validated, so rejected parts appear
    // in parts() and in maxPartsInFlight too.
    parts_.append(ReceivedPart{segments[5], partNumber, request.body});
    ++inFlight_;
    maxInFlight_ = std::max(maxInFlight_, inFlight_);
    FakeReply reply = FakeReply::json(
        {{"etag", ("etag-" + md5Hex(request.body)).toStdString()}, {"md5", md5Hex(request.body).toStdString()}});
    // Checks run in order: part range, then Content-MD5 against the hex MD5 of the body, then any
    // scripted reply. Only a part that passes all three is stored, replacing an earlier body with
    // the same number.
    if (partNumber < 1 || partNumber > 10000) {
      reply = error(400, "partNum should be set from 1 to 10000");
    } else if (request.header("Content-MD5") != md5Hex(request.body)) {
      reply = error(406, "hash not match");
    } else if (auto scriptedReply = scripted(Step::part, partNumber, request.path)) {
      reply = *scriptedReply;
    } else {
      upload->second.parts[partNumber] = request.body;
    }
    // Only ordinary replies are held; stalls, drops and endless bodies go back at once.
    if (holdInFlight_ > 0 && reply.kind == FakeReply::Kind::respond) {
      holdPart(reply);
      return FakeReply::stall();
    }
    // Counted as answered ahead of the server's own answer, which is queued right after this.
    QTimer::singleShot(0, this, [this] { --inFlight_; });
    return reply;
  }

  if (segments.size() == 6 && request.method == "POST") {
    if (auto scriptedReply = scripted(Step::complete, 0, request.path)) return *scriptedReply;
    Json body;
    try {
      body = request.json();
    } catch (const std::exception&) {
      return error(400, "invalid json");
    }
    lastCompleteBody_ = body;
    QByteArray assembled;
    int previous = 0;
    // Numbers must strictly increase, and each etag must be "etag-" plus the MD5 of the stored
    // part. Parts [1,3] pass if both are stored; [2,2] fails on the second. An empty list stores
    // an empty object.
    for (const Json& part : body.value("parts", Json::array())) {
      const int number = part.value("partNumber", 0);
      const std::string etag = part.value("etag", "");
      const auto stored = upload->second.parts.find(number);
      if (number <= previous) return error(400, "parts must be ascending");
      if (stored == upload->second.parts.end() || etag != ("etag-" + md5Hex(stored->second)).toStdString()) {
        return error(400, "invalid part");
      }
      assembled += stored->second;
      previous = number;
    }
    // The object goes under the key given at init, and the upload is erased, so a repeated
    // complete gets 612.
    objects_[upload->second.key] = assembled;
    uploads_.erase(upload);
    return FakeReply::json({{"hash", md5Hex(assembled).toStdString()}, {"key", key.toStdString()}});
  }
  return error(405, "method not allowed");
}

void FakeUploadServer::holdPart(const FakeReply& reply) {
  // The reply is built as raw HTTP because releaseHeld writes it straight to the socket after the
  // base server has let the request stall.
  QByteArray raw = "HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\n";
  for (const auto& header : reply.headers) raw += header.first + ": " + header.second + "\r\n";
  raw += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
  held_.append({QPointer<QTcpSocket>(currentSocket_), raw});
  const int remaining = holdTotal_ - answeredParts_;
  // Releases once the held count reaches the smaller of inFlight and the parts still unanswered,
  // with a minimum of one. With inFlight 4, total 10 and 8 answered, two held parts are enough.
  // releasing_ keeps the timer from being scheduled twice.
  if (!releasing_ && held_.size() >= std::min(holdInFlight_, std::max(remaining, 1))) {
    releasing_ = true;
    QTimer::singleShot(settleMs_, this, [this] { releaseHeld(); });
  }
}

void FakeUploadServer::releaseHeld() {
  releasing_ = false;
  // Emptied first, so parts held while this batch is released start a new batch.
  const auto held = std::exchange(held_, {});
  // Latest first, so parts finish in another order than they were sent.
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    const auto& [socket, raw] = *it;
    --inFlight_;
    ++answeredParts_;
    // A closed socket leaves a null pointer; its part still counts as answered.
    if (socket) socket->write(raw);
  }
}

}  // namespace fake_upload
