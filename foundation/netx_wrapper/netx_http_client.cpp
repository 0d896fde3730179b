#include "foundation/netx_wrapper/netx_http_client.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "foundation/base/async.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/base/window_scope.h"
#include "foundation/base/worker_task.h"
#include "foundation/netx_wrapper/network_access.h"
#include "foundation/netx_wrapper/netx_body.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/netx_wrapper/netx_log.h"
#include "foundation/netx_wrapper/part_file.h"
#include "foundation/netx_wrapper/reply_watch.h"

namespace netx_wrapper {
namespace {

bool gDebugSwitch = false;

const QString kOctetStream = QStringLiteral("application/octet-stream");

// Bodies from this size on are decoded in a worker (see runSend). The bounded parser reads about a
// hundred thousand values in 11-16 ms, so a smaller body costs the UI thread a millisecond or two,
// and answering it at once keeps the many small calls free of a round trip through the pool.
constexpr qsizetype kWorkerDecodeBytes = 64 * 1024;

// An error page reaches the log as a short prefix: enough to tell what went wrong.
constexpr qsizetype kLoggedErrorChars = 512;

// An answer as it arrived. Each piece is the reply's own buffer, handed over without a copy; one
// array grown piece by piece would copy all that came so far at each doubling, on the UI thread and
// into freshly mapped memory (0.6 s for the last doubling of a 150 MiB WebUI answer), and would hold
// up to twice the answer meanwhile.
class AnswerPieces {
 public:
  AnswerPieces() = default;
  AnswerPieces(AnswerPieces&&) = default;
  AnswerPieces& operator=(AnswerPieces&&) = default;
  // An answer refused at its cap still holds up to the cap in hundreds of pieces; giving their memory
  // back took the UI thread 100 ms, so a large one is let go by a worker.
  ~AnswerPieces() {
    if (size_ < kWorkerDecodeBytes || pieces_.empty()) return;
    base::workerPool().start([pieces = std::move(pieces_)] {});
  }

  void add(QByteArray piece) {
    size_ += piece.size();
    if (!piece.isEmpty()) pieces_.push_back(std::move(piece));
  }
  qint64 size() const { return size_; }

  // The answer in one array; each piece is let go once copied, so the whole is held about once.
  QByteArray take() {
    QByteArray whole;
    if (pieces_.size() == 1) {
      whole = std::move(pieces_.front());
    } else if (!pieces_.empty()) {
      whole.reserve(qsizetype(size_));
      for (QByteArray& piece : pieces_) {
        whole.append(piece);
        piece = QByteArray();
      }
    }
    pieces_.clear();
    size_ = 0;
    return whole;
  }

 private:
  std::vector<QByteArray> pieces_;
  qint64 size_ = 0;
};

// Replies go through deleteLater: the coroutine runs inside the reply's own finished signal.
struct ReplyDisposer {
  QPointer<QNetworkReply> reply;
  ~ReplyDisposer() { dispose(); }
  void dispose() {
    if (reply) reply->deleteLater();
    reply = nullptr;
  }
};

std::optional<int> statusOf(QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

bool isSuccess(std::optional<int> status) { return status && *status >= 200 && *status <= 299; }

void throwIfCancelled(const std::shared_ptr<NetXCancelToken>& token) {
  if (!token || !token->isCancelled()) return;
  throw NetXInterruptError(std::nullopt,
                           token->reason().isEmpty() ? QStringLiteral("the request was cancelled") : token->reason());
}

// Only HTTP and HTTPS leave this client: other schemes would let an address from a peer read
// local files or resources.
QUrl checkedUrl(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
    throw NetXUnknownError(std::nullopt, QStringLiteral("unsupported URL: ") + netx_log::redactQueryText(text));
  }
  return url;
}

bool isPublicFileRead(const NetXAbsRequest& request) {
  const bool carriesHeaders = request.headers.is_object() && !request.headers.empty();
  return request.isPublicFile && request.httpMethod() != HttpMethod::POST && !carriesHeaders;
}

// Qt's own default follows a redirect to any host and posts the body there again. A public file's
// redirects are verified by verifyRedirects, a body's are followed by runSend itself.
QNetworkRequest::RedirectPolicy redirectPolicyFor(HttpMethod method, bool isPublicFile) {
  if (method == HttpMethod::POST) return QNetworkRequest::ManualRedirectPolicy;
  return isPublicFile ? QNetworkRequest::UserVerifiedRedirectPolicy : QNetworkRequest::SameOriginRedirectPolicy;
}

QNetworkRequest buildRequest(const QUrl& url, const Json& headers, const QString& contentType,
                             QNetworkRequest::RedirectPolicy redirectPolicy) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirectPolicy);
  // Each call stands alone: no cookie of one answer rides along with a later request.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  if (headers.is_object()) {
    for (auto it = headers.begin(); it != headers.end(); ++it) {
      request.setRawHeader(QByteArray::fromStdString(it.key()), netx_body::paramValueText(it.value()).toUtf8());
    }
  }
  request.setRawHeader("Content-Type", contentType.toUtf8());
  return request;
}

// Large enough that a fast local answer streams without stalls, small beside every answer cap.
constexpr qint64 kReplyBufferBytes = 2 * 1024 * 1024;

QNetworkReply* startCall(const QNetworkRequest& request, HttpMethod method, const QByteArray& body) {
  NetworkAccess& access = NetworkAccess::current();
  // The manager takes the proxy when a request is created, so setting it per call is per call.
  access.manager().setProxy(access.proxyForCall(gDebugSwitch));
  QNetworkReply* reply =
      method == HttpMethod::POST ? access.manager().post(request, body) : access.manager().get(request);
  // Both callers take the answer piece by piece as it arrives and stop taking once it is refused; with
  // the reply's own buffer bounded, the HTTP stack then stops reading from the peer, so what a hostile
  // answer gets into memory before the queued abort lands is bounded too, however busy the window is.
  reply->setReadBufferSize(kReplyBufferBytes);
  // Qt hands the limit to its HTTP thread only when that thread's side of the reply is made. A read
  // makes it inside get(); a post makes it from a call queued by post() (its body is buffered first),
  // so the limit set above never reached that side: the HTTP thread then read a hostile answer as fast
  // as it came, did not get to the abort, and drained the answer for as long as the peer sent. Queued
  // after that call, the limit is given again right after the HTTP thread's reply is asked for, before
  // it reads anything.
  QMetaObject::invokeMethod(
      reply, [reply] { reply->setReadBufferSize(kReplyBufferBytes); }, Qt::QueuedConnection);
  return reply;
}

int effectivePort(const QUrl& url) {
  return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool isSameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

// Where a body's call goes next when its answer is a redirect; nothing for any other answer. It stays
// within the origin, as Qt's same-origin policy keeps the other calls, and a 301, 302 or 303 is read
// without the body, as Qt and browsers do.
struct RedirectHop {
  QUrl target;
  HttpMethod method;
};

std::optional<RedirectHop> redirectHopOf(QNetworkReply* reply, const QUrl& origin, int redirectsSoFar) {
  const std::optional<int> status = statusOf(reply);
  if (!status || (*status != 301 && *status != 302 && *status != 303 && *status != 307 && *status != 308)) {
    return std::nullopt;
  }
  const QByteArray location = reply->rawHeader("Location");
  if (location.isEmpty()) return std::nullopt;
  const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
  if (!isSameOrigin(target, origin)) {
    throw NetXServerError(status, QStringLiteral("redirected to another host: ") +
                                      netx_log::redactQueryText(target.toString()));
  }
  if (redirectsSoFar >= QNetworkRequest().maximumRedirectsAllowed()) {
    throw NetXServerError(status, QStringLiteral("too many redirects"));
  }
  return RedirectHop{target, *status == 307 || *status == 308 ? HttpMethod::POST : HttpMethod::GET};
}

// A public file may move to another host, but only over https (a CDN's edge); anything else ends the
// call as the bad answer it is.
void verifyRedirects(QNetworkReply* reply, ReplyWatch* watch, const QUrl& origin) {
  QObject::connect(reply, &QNetworkReply::redirected, watch, [reply, watch, origin](const QUrl& target) {
    if (isSameOrigin(target, origin) || target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
      emit reply->redirectAllowed();
      return;
    }
    watch->abortFor(ReplyWatch::Reason::badAnswer, QStringLiteral("redirected to another host without https: ") +
                                                       netx_log::redactQueryText(target.toString()));
  });
}

[[noreturn]] void raiseFor(QNetworkReply* reply, const ReplyWatch& watch) {
  const std::optional<int> status = statusOf(reply);
  switch (watch.reason()) {
    case ReplyWatch::Reason::timeout:
      throw NetXTimeoutError(status, watch.message());
    case ReplyWatch::Reason::cancel:
      throw NetXInterruptError(status, watch.message());
    case ReplyWatch::Reason::localFailure:
      throw NetXUnknownError(status, watch.message());
    case ReplyWatch::Reason::badAnswer:
      // A failure status stays the failure it is, however its body went wrong.
      throw NetXServerError(status && !isSuccess(status) ? status : std::nullopt, watch.message());
    case ReplyWatch::Reason::none:
      break;
  }
  // Qt's descriptions quote the URL, and these texts reach the log.
  const QString description = netx_log::redactQueryText(reply->errorString());
  if (status && !isSuccess(status)) throw NetXServerError(status, description);
  if (reply->error() == QNetworkReply::TimeoutError) throw NetXTimeoutError(status, description);
  throw NetXUnknownError(status, description);
}

void raiseIfFailed(QNetworkReply* reply, const ReplyWatch& watch) {
  if (watch.reason() == ReplyWatch::Reason::none && reply->error() == QNetworkReply::NoError &&
      isSuccess(statusOf(reply))) {
    return;
  }
  raiseFor(reply, watch);
}

Json decodeBody(const QByteArray& bytes, const QString& contentType) {
  if (!netx_body::isJsonContentType(contentType)) return Json(QString::fromUtf8(bytes).toStdString());
  if (bytes.trimmed().isEmpty()) return Json();
  QString error;
  std::optional<Json> parsed = netx_body::parseJson(bytes, &error);
  if (!parsed) throw NetXServerError(std::nullopt, QStringLiteral("the answer is not valid JSON: ") + error);
  return std::move(*parsed);
}

struct DecodedBody {
  Json data;
  QString logText;  // only when the answer is logged
};

// Pure, so that it may run in a worker: the body, and the log's text of it, which for a JSON answer
// is a second parse and a full copy.
DecodedBody decodeForCaller(const QByteArray& bytes, const QString& contentType, bool wantsLogText) {
  DecodedBody decoded;
  decoded.data = decodeBody(bytes, contentType);
  if (wantsLogText) decoded.logText = netx_log::answerText(decoded.data);
  return decoded;
}

// The bytes of the texts in `value`, at any depth: a cheap measure of how long writing it out takes.
qsizetype textBytesOf(const Json& value) {
  if (value.is_string()) return qsizetype(value.get_ref<const std::string&>().size());
  qsizetype total = 0;
  if (value.is_structured()) {
    for (const auto& item : value) total += textBytesOf(item);
  }
  return total;
}

struct EncodedParams {
  QByteArray body;
  QString logText;
};

// Pure, so that it may run in a worker: the body sent and the log's text of the parameters.
EncodedParams encodeParams(const Json& params, const QString& contentType) {
  return {netx_body::encode(params, contentType), netx_log::paramsText(params)};
}

QString okLineOf(NetXAbsRequest& request) {
  return QStringLiteral("ok url = ") + netx_log::redactQueryText(request.url()) + QStringLiteral(" | resp = ");
}

// The most one turn of the UI thread's event loop takes from a reply. Taking all it holds at once
// copied tens of MB in one go when the peer sent faster than the window read (186 ms for a 150 MiB
// WebUI answer); a slice costs a few milliseconds.
constexpr qint64 kSliceBytes = 256 * 1024;

// The next slice of the answer, counted against the cap its status gives; nothing once the reply is
// being aborted, or when what came passes the cap (the reply is then aborted as a bad answer). What
// the reply holds unread counts too, so an answer past its cap is refused before it is copied.
std::optional<QByteArray> takePiece(QNetworkReply* reply, ReplyWatch& watch, qint64 maxBytes, qint64& received) {
  // Once the answer is refused nothing more is taken: the bounded reply buffer fills and the peer is no
  // longer read while the abort is on its way.
  if (!reply->isOpen() || watch.reason() != ReplyWatch::Reason::none) return std::nullopt;
  const qint64 cap = ReplyWatch::capFor(reply, maxBytes);
  const qint64 available = reply->bytesAvailable();
  if (cap > 0 && received + available > cap) {
    watch.abortFor(ReplyWatch::Reason::badAnswer, ReplyWatch::tooLargeText(cap));
    return std::nullopt;
  }
  QByteArray piece = reply->read(std::min(kSliceBytes, available));
  received += piece.size();
  return piece;
}

// Reads the reply through `takeSlice` a slice per turn of the event loop, while it arrives and after
// it ended, so input and painting go on between slices however fast the peer sends.
QCoro::Task<void> readInSlices(QNetworkReply* reply, ReplyWatch* watch, std::function<void()> takeSlice) {
  QTimer more;
  more.setSingleShot(true);
  const auto onData = [reply, watch, &more, &takeSlice] {
    takeSlice();
    if (watch->reason() == ReplyWatch::Reason::none && reply->bytesAvailable() > 0) more.start(0);
  };
  const auto arrived = QObject::connect(reply, &QNetworkReply::readyRead, watch, onData);
  const auto again = QObject::connect(&more, &QTimer::timeout, watch, onData);
  co_await reply;
  QObject::disconnect(arrived);
  QObject::disconnect(again);
  more.stop();
  const QPointer<QNetworkReply> alive(reply);
  takeSlice();
  while (watch->reason() == ReplyWatch::Reason::none && reply->bytesAvailable() > 0) {
    co_await base::delay(0);
    // The manager that owns the reply goes with its window.
    if (!alive) throw NetXInterruptError(std::nullopt, QStringLiteral("the window closed while the answer was read"));
    takeSlice();
  }
}

// The body is whole here (error pages are capped), so its secrets are blanked before it is cut.
void logErrorAnswer(NetXAbsRequest& request, QNetworkReply* reply, AnswerPieces& body) {
  const std::optional<int> status = statusOf(reply);
  if (!status || isSuccess(status) || body.size() > ReplyWatch::kMaxErrorAnswerBytes) return;
  QString text = netx_log::answerText(body.take());
  if (text.size() > kLoggedErrorChars) text = text.left(kLoggedErrorChars) + QStringLiteral("…");
  netx_log::line(QStringLiteral("fail url = ") + netx_log::redactQueryText(request.url()) +
                 QStringLiteral(" | code = ") + QString::number(*status) + QStringLiteral(" | resp = ") + text);
}

QCoro::Task<NetXAnswer> runSend(std::shared_ptr<NetXAbsRequest> request, bool wantsRaw) {
  const HttpMethod method = request->httpMethod();
  QString url;
  QByteArray body;
  if (method == HttpMethod::GET) {
    netx_log::line(QStringLiteral("get req url = ") + netx_log::redactQueryText(request->url()));
    url = request->url();
  } else if (method == HttpMethod::POST) {
    url = request->url();
    auto params = std::make_shared<const Json>(request->getParams());
    const QString contentType = request->contentType;
    auto encoded = std::make_shared<EncodedParams>();
    if (textBytesOf(*params) >= kWorkerDecodeBytes) {
      // Pictures travel as base64 text: writing out a body of megabytes took the UI thread 20-30 ms.
      auto encoding =
          base::runInWorker([params, contentType, encoded] { *encoded = encodeParams(*params, contentType); });
      co_await std::move(encoding);
    } else {
      *encoded = encodeParams(*params, contentType);
    }
    netx_log::line(QStringLiteral("post req url = ") + netx_log::redactQueryText(url) + QStringLiteral(" | params = ") +
                   encoded->logText);
    body = std::move(encoded->body);
  } else {
    netx_log::line(QStringLiteral("the client does not support this request method"));
    co_return NetXAnswer{};
  }
  throwIfCancelled(request->cancelToken);
  const QUrl address = checkedUrl(url);

  const bool isPublicFile = isPublicFileRead(*request);
  const QNetworkRequest::RedirectPolicy redirectPolicy = redirectPolicyFor(method, isPublicFile);
  // Dialling is bounded by the receive limit (see NetXAbsRequest). A decoded answer has a fixed total;
  // bytes (pictures, generations) may be long in coming and large, so they are held to a rate instead.
  ReplyWatch::Limits limits{request->receiveTimeoutMs, request->sendTimeoutMs, request->receiveTimeoutMs};
  if (wantsRaw) {
    limits.minBytesPerSecond = request->minAnswerBytesPerSecond;
    limits.rateGraceMs = request->answerRateGraceMs;
  } else {
    limits.totalMs = request->totalTimeoutMs;
  }
  const qint64 maxBytes = wantsRaw ? request->maxRawAnswerBytes : request->maxJsonAnswerBytes;
  QElapsedTimer sent;
  sent.start();
  ReplyDisposer disposer;
  QNetworkReply* reply = nullptr;
  ReplyWatch* watch = nullptr;
  // Taken piece by piece as it arrives: one read at the end would copy a large answer whole on the UI
  // thread (1.5 s for 160 MiB).
  AnswerPieces pieces;
  // Qt follows a body's redirect by sending the body again while its HTTP thread still reports on the
  // first send, and with a body of tens of kilobytes it then ends the call at random as an unknown error
  // with no text; each hop of a body's call is a call of its own here instead.
  QUrl hopAddress = address;
  HttpMethod hopMethod = method;
  for (int redirects = 0;; ++redirects) {
    if (redirects > 0) throwIfCancelled(request->cancelToken);
    disposer.dispose();
    reply = startCall(buildRequest(hopAddress, request->headers, request->contentType, redirectPolicy), hopMethod,
                      hopMethod == HttpMethod::POST ? body : QByteArray());
    disposer.reply = reply;
    ReplyWatch::Limits hopLimits = limits;
    // The total bounds the whole call, however many hops it takes.
    if (limits.totalMs > 0) hopLimits.totalMs = int(std::max<qint64>(1, limits.totalMs - sent.elapsed()));
    watch = new ReplyWatch(reply, hopLimits, request->cancelToken);
    if (isPublicFile) verifyRedirects(reply, watch, address);
    // An error status stays the failure it is; its body is never decoded, only its start logged.
    watch->capAnswerBytes(maxBytes);
    pieces = AnswerPieces();
    qint64 received = 0;
    co_await readInSlices(reply, watch, [reply, watch, maxBytes, &pieces, &received] {
      if (auto piece = takePiece(reply, *watch, maxBytes, received)) pieces.add(std::move(*piece));
    });
    if (redirectPolicy != QNetworkRequest::ManualRedirectPolicy || watch->reason() != ReplyWatch::Reason::none ||
        reply->error() != QNetworkReply::NoError) {
      break;
    }
    const std::optional<RedirectHop> hop = redirectHopOf(reply, address, redirects);
    if (!hop) break;
    hopAddress = hop->target;
    hopMethod = hop->method;
  }
  if (watch->reason() == ReplyWatch::Reason::none) logErrorAnswer(*request, reply, pieces);
  raiseIfFailed(reply, *watch);

  NetXAnswer answer;
  answer.answered = true;
  answer.code = statusOf(reply);
  const QString contentType = QString::fromUtf8(reply->rawHeader("Content-Type"));
  // Nothing below reads the reply again, and a worker's wait below is a window in which the manager
  // that owns the reply may go with its window.
  disposer.dispose();
  if (maxBytes > 0 && pieces.size() > maxBytes) {
    throw NetXServerError(std::nullopt, ReplyWatch::tooLargeText(maxBytes));
  }
  const bool wantsLogText = request->isLogResponse;
  if (wantsRaw) {
    if (pieces.size() >= kWorkerDecodeBytes) {
      // Joining a WebUI answer of 150 MiB copies it all into fresh memory: 0.3-0.6 s.
      auto raw = std::make_shared<AnswerPieces>(std::move(pieces));
      auto joining = base::runInWorker([raw] { raw->add(raw->take()); });
      co_await std::move(joining);
      answer.raw = raw->take();
    } else {
      answer.raw = pieces.take();
    }
    if (wantsLogText) netx_log::line(okLineOf(*request) + netx_log::answerText(answer.raw));
    co_return answer;
  }
  auto decoded = std::make_shared<DecodedBody>();
  if (pieces.size() >= kWorkerDecodeBytes) {
    // A list page of tens of thousands of entries takes tens of milliseconds to parse, and as long
    // again to turn into the log's text: the window keeps answering meanwhile.
    auto body = std::make_shared<AnswerPieces>(std::move(pieces));
    auto decoding = base::runInWorker([decoded, body, contentType, wantsLogText] {
      *decoded = decodeForCaller(body->take(), contentType, wantsLogText);
    });
    co_await std::move(decoding);
  } else {
    *decoded = decodeForCaller(pieces.take(), contentType, wantsLogText);
  }
  answer.data = std::move(decoded->data);
  if (wantsLogText) netx_log::line(okLineOf(*request) + decoded->logText);
  co_return answer;
}

void reportProgress(const NetXHttpClient::ProgressCallback& progress, qint64 received, qint64 total) {
  // A throwing callback must not unwind through Qt's signal delivery.
  try {
    progress(received, total);
  } catch (const std::exception& e) {
    base::reportError(QStringLiteral("download progress callback failed: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    base::reportError(QStringLiteral("download progress callback failed"));
  }
}

QCoro::Task<NetXResponse<Json>> runDownload(std::shared_ptr<NetXAbsRequest> request,
                                            NetXHttpClient::ProgressCallback progress, int sendTimeoutMs) {
  const QString url = request->url();
  const QString savePath = request->downloadPath();
  if (savePath.isEmpty()) throw base::PlainTextError(std::string("a download request needs a file path"));
  netx_log::line(QStringLiteral("file req url = ") + netx_log::redactQueryText(url));
  throwIfCancelled(request->cancelToken);
  const QUrl address = checkedUrl(url);
  PartFile part(savePath);
  part.open();

  const bool isPublicFile = isPublicFileRead(*request);
  QNetworkReply* reply =
      startCall(buildRequest(address, request->headers, kOctetStream, redirectPolicyFor(HttpMethod::GET, isPublicFile)),
                HttpMethod::GET, {});
  ReplyDisposer disposer{reply};
  // Silence and pace are bounded as for any call: a host that stops sending mid-file, or sends a byte
  // now and then, must not hold the download, and its part file, open for ever.
  ReplyWatch::Limits limits{request->receiveTimeoutMs, sendTimeoutMs, request->receiveTimeoutMs};
  limits.minBytesPerSecond = request->minAnswerBytesPerSecond;
  limits.rateGraceMs = request->answerRateGraceMs;
  auto* watch = new ReplyWatch(reply, limits, request->cancelToken);
  if (isPublicFile) verifyRedirects(reply, watch, address);
  const qint64 maxBytes = request->maxDownloadBytes;
  watch->capAnswerBytes(maxBytes);
  // Only a successful answer's body goes into the file, piece by piece as it arrives; an error page
  // is read and dropped. Either way no byte past the cap is kept.
  qint64 received = 0;
  QMetaObject::Connection progressConnection;
  if (progress) {
    progressConnection =
        QObject::connect(reply, &QNetworkReply::downloadProgress, watch,
                         [progress](qint64 received, qint64 total) { reportProgress(progress, received, total); });
  }
  co_await readInSlices(reply, watch, [reply, watch, &part, &received, maxBytes] {
    const std::optional<QByteArray> piece = takePiece(reply, *watch, maxBytes, received);
    if (piece && isSuccess(statusOf(reply)) && !part.write(*piece)) {
      watch->abortFor(ReplyWatch::Reason::localFailure, part.errorText());
    }
  });
  QObject::disconnect(progressConnection);
  raiseIfFailed(reply, *watch);
  if (!part.flush()) throw NetXUnknownError(std::nullopt, part.errorText());
  if (const std::optional<QString> fault = request->downloadFault(part.partPath())) {
    throw NetXServerError(std::nullopt, *fault);
  }
  part.commit();

  netx_log::line(QStringLiteral("ok file url = ") + netx_log::redactQueryText(url));
  co_return NetXResponse<Json>{std::nullopt, statusOf(reply)};
}

}  // namespace

QCoro::Task<NetXAnswer> NetXHttpClient::exchange(std::shared_ptr<NetXAbsRequest> request, bool wantsRaw) {
  return runSend(std::move(request), wantsRaw);
}

QCoro::Task<NetXResponse<Json>> NetXHttpClient::download(std::shared_ptr<NetXAbsRequest> request) {
  return runDownload(std::move(request), progressCallback, downloadSendTimeoutMs);
}

void NetXHttpClient::setDebugSwitch(bool on) { gDebugSwitch = on; }

bool NetXHttpClient::debugSwitch() { return gDebugSwitch; }

}  // namespace netx_wrapper
