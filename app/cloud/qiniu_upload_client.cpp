#include "app/cloud/qiniu_upload_client.h"

#include <algorithm>
#include <map>
#include <vector>

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "app/global/build_config.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/network_access.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_body.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "foundation/netx_wrapper/reply_watch.h"

namespace cloud {
namespace {

using netx_wrapper::NetXCancelToken;
using netx_wrapper::ReplyWatch;

constexpr qint64 kMiB = 1024 * 1024;
// The storage numbers parts 1 to 10000.
constexpr int kMaxParts = 10000;

struct HttpAnswer {
  int status = 0;
  QByteArray body;
  QByteArray reqId;
};

struct ReplyDisposer {
  QNetworkReply* reply;
  ~ReplyDisposer() { reply->deleteLater(); }
};

void throwIfCancelled(const std::shared_ptr<NetXCancelToken>& token) {
  if (token && token->isCancelled())
    throw QiniuUploadError(QiniuUploadError::Kind::cancelled, QStringLiteral("cancelled"));
}

QNetworkRequest baseRequest(const QString& url, const QByteArray& authorization) {
  QNetworkRequest request{QUrl(url)};
  // Every step carries the upload token (in the form or its authorization): Qt's default would follow a
  // redirect to any host and send it there again.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
  return request;
}

// One request to the storage. An answer with any status comes back; no answer raises.
QCoro::Task<HttpAnswer> exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                 std::unique_ptr<QHttpMultiPart> multipart, int timeoutMs,
                                 std::shared_ptr<NetXCancelToken> token) {
  throwIfCancelled(token);
  auto& access = netx_wrapper::NetworkAccess::current();
  access.manager().setProxy(access.proxyForCall(netx_wrapper::NetXHttpClient::debugSwitch()));
  QNetworkReply* reply = multipart ? access.manager().post(request, multipart.get())
                                   : access.manager().sendCustomRequest(request, verb, body);
  ReplyDisposer disposer{reply};
  // Qt reads the form until the reply is gone, so the reply owns it.
  if (multipart) multipart.release()->setParent(reply);
  auto* watch = new ReplyWatch(reply, {timeoutMs, timeoutMs, timeoutMs}, token);
  // The storage answers a few fields of JSON, failures included; anything larger is not its answer.
  watch->capAnswerBytes(netx_wrapper::NetXAbsRequest::kMaxJsonAnswerBytes);
  co_await reply;
  switch (watch->reason()) {
    case ReplyWatch::Reason::cancel:
      throw QiniuUploadError(QiniuUploadError::Kind::cancelled, QStringLiteral("cancelled"));
    case ReplyWatch::Reason::timeout:
    case ReplyWatch::Reason::localFailure:
      throw QiniuUploadError(QiniuUploadError::Kind::transport, watch->message());
    case ReplyWatch::Reason::badAnswer:
      throw QiniuUploadError(QiniuUploadError::Kind::wrongAnswer, watch->message());
    case ReplyWatch::Reason::none:
      break;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw QiniuUploadError(QiniuUploadError::Kind::transport, reply->errorString());
  co_return HttpAnswer{status.toInt(), reply->readAll(), reply->rawHeader("X-Reqid")};
}

// The answer's JSON object; the storage's {"error"} text (or the body) raised on a failure status.
Json checkedAnswer(const HttpAnswer& answer, const QString& step) {
  const std::optional<Json> parsed = netx_wrapper::netx_body::parseJson(answer.body);
  if (answer.status < 200 || answer.status > 299) {
    QString error = parsed && parsed->is_object() ? safe_convert::asString(*parsed, "error") : QString();
    if (error.isEmpty()) error = QString::fromUtf8(answer.body.left(200));
    throw QiniuUploadError(QiniuUploadError::Kind::server, step + QStringLiteral(": ") + error, answer.status,
                           answer.reqId);
  }
  if (!parsed || !parsed->is_object()) {
    throw QiniuUploadError(QiniuUploadError::Kind::wrongAnswer,
                           step + QStringLiteral(": the answer is not a JSON object"), answer.status, answer.reqId);
  }
  return *parsed;
}

QString requiredText(const Json& answer, std::string_view field, const QString& step, const HttpAnswer& http) {
  const auto it = answer.find(field);
  if (it == answer.end() || !it->is_string() || it->get<std::string>().empty()) {
    throw QiniuUploadError(QiniuUploadError::Kind::wrongAnswer,
                           step + QStringLiteral(": the answer has no \"") +
                               QString::fromUtf8(field.data(), field.size()) + QStringLiteral("\""),
                           http.status, http.reqId);
  }
  return QString::fromStdString(it->get<std::string>());
}

QiniuPutResponse putResponseOf(const Json& answer, const HttpAnswer& http, const QString& step) {
  QiniuPutResponse response;
  response.key = requiredText(answer, "key", step, http);
  response.hash = safe_convert::asString(answer, "hash");
  return response;
}

// A file name as it may stand inside a quoted Content-Disposition parameter.
QByteArray dispositionFileName(const QString& filePath) {
  QByteArray name = QFileInfo(filePath).fileName().toUtf8();
  for (char& c : name) {
    if (c == '"' || c == '\\' || c == '\r' || c == '\n') c = '_';
  }
  return name;
}

QHttpPart textPart(const QByteArray& name, const QString& value) {
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
  part.setBody(value.toUtf8());
  return part;
}

QCoro::Task<QiniuPutResponse> formUpload(QString host, QString filePath, QString token, QString key, int timeoutMs,
                                         std::shared_ptr<NetXCancelToken> cancelToken) {
  auto file = std::make_unique<QFile>(filePath);
  if (!file->open(QIODevice::ReadOnly)) {
    throw QiniuUploadError(QiniuUploadError::Kind::local,
                           QStringLiteral("cannot read ") + filePath + QStringLiteral(": ") + file->errorString());
  }
  auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  multipart->append(textPart("token", token));
  if (!key.isEmpty()) multipart->append(textPart("key", key));
  QHttpPart filePart;
  filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QByteArray("form-data; name=\"file\"; filename=\"") + dispositionFileName(filePath) + '"');
  filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
  filePart.setBodyDevice(file.get());
  file->setParent(multipart.get());
  file.release();
  multipart->append(filePart);

  const HttpAnswer answer = co_await exchange(baseRequest(host + QStringLiteral("/"), {}), "POST", {},
                                              std::move(multipart), timeoutMs, cancelToken);
  co_return putResponseOf(checkedAnswer(answer, QStringLiteral("form upload")), answer, QStringLiteral("form upload"));
}

// The state the part senders share.
struct PartRun {
  QString filePath;
  qint64 fileSize = 0;
  qint64 partSize = 0;
  int partCount = 0;
  int nextIndex = 0;
  QString uploadUrl;  // .../uploads/<uploadId>
  QByteArray authorization;
  int timeoutMs = 0;
  std::shared_ptr<NetXCancelToken> stop;
  std::map<int, QString> etags;
  std::optional<QiniuUploadError> failure;

  void fail(const QiniuUploadError& error) {
    if (!failure) failure = error;
    // The first failure ends the upload; parts still on their way are abandoned.
    stop->cancel(QStringLiteral("another part failed"));
  }
};

QCoro::Task<QString> sendPart(std::shared_ptr<PartRun> run, int partNumber, QByteArray data) {
  QNetworkRequest request =
      baseRequest(run->uploadUrl + QStringLiteral("/") + QString::number(partNumber), run->authorization);
  const QByteArray md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
  request.setRawHeader("Content-MD5", md5);
  const QString step = QStringLiteral("part ") + QString::number(partNumber);
  const HttpAnswer answer = co_await exchange(request, "PUT", data, nullptr, run->timeoutMs, run->stop);
  const Json json = checkedAnswer(answer, step);
  const QString etag = requiredText(json, "etag", step, answer);
  const QString answeredMd5 = safe_convert::asString(json, "md5");
  if (!answeredMd5.isEmpty() && answeredMd5.toLatin1() != md5) {
    throw QiniuUploadError(QiniuUploadError::Kind::wrongAnswer, step + QStringLiteral(": the stored part differs"),
                           answer.status, answer.reqId);
  }
  co_return etag;
}

QCoro::Task<void> partSender(std::shared_ptr<PartRun> run) {
  QFile file(run->filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    run->fail(QiniuUploadError(QiniuUploadError::Kind::local, QStringLiteral("cannot read ") + run->filePath));
    co_return;
  }
  while (!run->failure && run->nextIndex < run->partCount) {
    const int index = run->nextIndex++;
    const qint64 offset = index * run->partSize;
    const qint64 length = std::min(run->partSize, run->fileSize - offset);
    QByteArray data;
    if (file.seek(offset)) data = file.read(length);
    if (data.size() != length) {
      run->fail(QiniuUploadError(QiniuUploadError::Kind::local,
                                 QStringLiteral("the file changed while it was uploaded: ") + run->filePath));
      co_return;
    }
    try {
      run->etags[index + 1] = co_await sendPart(run, index + 1, std::move(data));
    } catch (const QiniuUploadError& error) {
      run->fail(error);
    }
  }
}

QCoro::Task<QiniuPutResponse> resumableUpload(QString host, QString filePath, qint64 fileSize, QString token,
                                              QiniuPutOptions options, int timeoutMs) {
  const std::optional<QString> bucket = QiniuUploadClient::bucketOfToken(token);
  if (!bucket)
    throw QiniuUploadError(QiniuUploadError::Kind::local, QStringLiteral("the upload token names no bucket"));
  const QByteArray encodedKey =
      options.key.isEmpty() ? QByteArray("~") : options.key.toUtf8().toBase64(QByteArray::Base64UrlEncoding);

  auto run = std::make_shared<PartRun>();
  run->filePath = filePath;
  run->fileSize = fileSize;
  run->partSize = qint64(options.partSizeMb) * kMiB;
  run->partCount = int((fileSize + run->partSize - 1) / run->partSize);
  run->authorization = QByteArray("UpToken ") + token.toUtf8();
  run->timeoutMs = timeoutMs;
  run->stop = std::make_shared<NetXCancelToken>();
  if (run->partCount > kMaxParts) {
    throw QiniuUploadError(QiniuUploadError::Kind::local, QStringLiteral("the file needs more than 10000 parts"));
  }
  if (options.cancelToken) {
    std::weak_ptr<NetXCancelToken> stop = run->stop;
    QObject::connect(options.cancelToken.get(), &NetXCancelToken::cancelled, run->stop.get(), [stop] {
      if (auto s = stop.lock()) s->cancel(QStringLiteral("cancelled"));
    });
  }
  throwIfCancelled(options.cancelToken);

  const QString objectUrl = host + QStringLiteral("/buckets/") + QString::fromUtf8(QUrl::toPercentEncoding(*bucket)) +
                            QStringLiteral("/objects/") + QString::fromLatin1(encodedKey) + QStringLiteral("/uploads");
  const HttpAnswer initAnswer =
      co_await exchange(baseRequest(objectUrl, run->authorization), "POST", {}, nullptr, timeoutMs, run->stop);
  const QString uploadId =
      requiredText(checkedAnswer(initAnswer, QStringLiteral("init")), "uploadId", QStringLiteral("init"), initAnswer);
  // The id comes from the peer: encoded so it stays one path segment.
  run->uploadUrl = objectUrl + QStringLiteral("/") + QString::fromUtf8(QUrl::toPercentEncoding(uploadId));

  std::vector<QCoro::Task<void>> senders;
  const int senderCount = std::clamp(options.maxPartRequests, 1, run->partCount);
  for (int i = 0; i < senderCount; ++i) senders.push_back(partSender(run));
  for (auto& sender : senders) co_await std::move(sender);
  if (run->failure) throw *run->failure;

  Json parts = Json::array();
  for (const auto& [number, etag] : run->etags) parts.push_back({{"etag", etag.toStdString()}, {"partNumber", number}});
  const Json body = {{"parts", parts}, {"fname", QFileInfo(filePath).fileName().toStdString()}};
  QNetworkRequest completeRequest = baseRequest(run->uploadUrl, run->authorization);
  completeRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  const HttpAnswer answer =
      co_await exchange(completeRequest, "POST", QByteArray::fromStdString(body.dump()), nullptr, timeoutMs, run->stop);
  co_return putResponseOf(checkedAnswer(answer, QStringLiteral("complete")), answer, QStringLiteral("complete"));
}

void notify(const QiniuPutOptions& options, QiniuUploadStatus status) {
  if (options.statusListener) options.statusListener(status);
}

QString reasonText(const QiniuUploadError& error) {
  QString text = error.message();
  if (error.status()) text += QStringLiteral(" | status = ") + QString::number(*error.status());
  if (!error.reqId().isEmpty()) text += QStringLiteral(" | X-Reqid = ") + QString::fromUtf8(error.reqId());
  return text;
}

}  // namespace

QiniuUploadError::QiniuUploadError(Kind kind, const QString& message, std::optional<int> status,
                                   const QByteArray& reqId)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), status_(status), reqId_(reqId) {}

QiniuUploadClient::QiniuUploadClient(QString host, int timeoutMs) : timeoutMs_(timeoutMs) {
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  if (!host.contains(QStringLiteral("://"))) host.prepend(QStringLiteral("https://"));
  host_ = host;
}

QString QiniuUploadClient::uploadHostSetting() {
  const QString configured = safe_convert::asString(BuildConfig::get().extra, "uploadHost");
  return configured.isEmpty() ? kDefaultUploadHost : configured;
}

std::optional<QString> QiniuUploadClient::bucketOfToken(const QString& token) {
  const QStringList pieces = token.split(QLatin1Char(':'));
  if (pieces.size() < 3) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(
      pieces.last().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const std::optional<Json> policy = netx_wrapper::netx_body::parseJson(*decoded);
  if (!policy || !policy->is_object()) return std::nullopt;
  const QString scope = safe_convert::asString(*policy, "scope");
  const QString bucket = scope.section(QLatin1Char(':'), 0, 0);
  if (bucket.isEmpty()) return std::nullopt;
  return bucket;
}

QCoro::Task<QiniuPutResponse> QiniuUploadClient::putFile(QString filePath, QString token,
                                                         QiniuPutOptions options) const {
  // Copied first: the client may be gone by the time the upload resumes.
  const QString host = host_;
  const int timeoutMs = timeoutMs_;
  notify(options, QiniuUploadStatus::init);
  std::optional<QiniuPutResponse> response;
  try {
    const QFileInfo info(filePath);
    if (!info.isFile()) {
      throw QiniuUploadError(QiniuUploadError::Kind::local, QStringLiteral("no such file: ") + filePath);
    }
    if (options.partSizeMb < 1) options.partSizeMb = 1;
    notify(options, QiniuUploadStatus::request);
    if (options.forceBySingle || info.size() <= qint64(options.partSizeMb) * kMiB) {
      response = co_await formUpload(host, filePath, token, options.key, timeoutMs, options.cancelToken);
    } else {
      response = co_await resumableUpload(host, filePath, info.size(), token, options, timeoutMs);
    }
  } catch (const QiniuUploadError& error) {
    LogX::e(QStringLiteral("七牛上传失败 => ") + options.key + QStringLiteral(" | ") + reasonText(error));
    notify(options,
           error.kind() == QiniuUploadError::Kind::cancelled ? QiniuUploadStatus::cancel : QiniuUploadStatus::error);
    throw;
  }
  notify(options, QiniuUploadStatus::success);
  co_return *response;
}

}  // namespace cloud
