#pragma once

#include <concepts>
#include <memory>
#include <optional>

#include <QString>

#include "foundation/base/json.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"

namespace netx_wrapper {

enum class HttpMethod { GET, POST, DOWNLOAD };

// One HTTP call's description. A request class provides the address hooks; the client reads
// everything else from the fields. Made for one call and dropped after it.
class NetXAbsRequest {
 public:
  static constexpr int kDefaultTimeoutMs = 5000;
  // Answers the client decodes (JSON, or text a caller goes on to read as JSON) are refused as bad
  // answers beyond this size, before they are held whole or parsed on the UI thread. Real answers
  // (model lists, login and account replies, word lists, task states) stay far below it.
  static constexpr qint64 kMaxJsonAnswerBytes = qint64(8) * 1024 * 1024;
  // For answers that carry pictures as base64 text. The largest real one is the upscale of the
  // largest selection (2048 pixels a side) at the largest magnification (4x): an 8192 x 8192 PNG. An
  // upscale holds no more detail than its source, so it compresses well: a 2048-pixel picture with
  // fine noise over smooth shapes, upscaled 4x, is a 47 MiB PNG and 63 MiB of base64; only random
  // noise at every source pixel, which no generation gives, passes the cap (175 MiB). The other
  // routes answer one picture of at most 2048 pixels a side, a few MB. The cap also bounds what an
  // answer costs: the text, its parse and the decoded picture take about three times it.
  static constexpr qint64 kMaxPictureJsonAnswerBytes = qint64(160) * 1024 * 1024;
  // Answers taken as bytes are pictures (style and tile pictures: a few MB at most) unless the caller
  // says otherwise; an endless body would otherwise be held whole in memory. Downloads are held to it
  // too (results are pictures of that size); a caller fetching something larger raises the cap.
  static constexpr qint64 kMaxPictureAnswerBytes = qint64(32) * 1024 * 1024;
  // Scripts and their signatures are read whole before the signature is checked.
  static constexpr qint64 kMaxScriptAnswerBytes = qint64(4) * 1024 * 1024;
  static inline const QString kFormContentType = QStringLiteral("application/x-www-form-urlencoded");
  // The silence limit alone lets a peer that sends a byte every few seconds hold a call open for
  // ever. A decoded (JSON) call ends this long after it started, whatever arrives meanwhile: the
  // longest a designer waits behind a loading overlay.
  static constexpr int kDefaultTotalTimeoutMs = 30'000;
  // Pictures, files and generations may take long before their answer starts (a generation is
  // minutes of work) and their answers are large, so they get no fixed total: once the answer has
  // started, it has to come at this average rate at least, after a grace for the first bytes. A poor
  // line carries ten times as much; a drip of a byte a second ends after the grace.
  static constexpr qint64 kMinAnswerBytesPerSecond = 8 * 1024;
  static constexpr int kAnswerRateGraceMs = 10'000;

  virtual ~NetXAbsRequest() = default;

  Json params = Json::object();   // body parameters, in insertion order
  Json headers = Json::object();  // sent as the request's headers
  // Of the three time-outs only the last two limit anything. The first is carried with the request
  // but never enforced (the HTTP stack has no connect time-out of its own): setting it changes
  // nothing, so nothing should.
  int unusedConnectTimeoutMs = kDefaultTimeoutMs;
  // Between upload steps of a body.
  int sendTimeoutMs = kDefaultTimeoutMs;
  // Silence allowed while waiting for and reading the answer; dialling the peer waits this long too.
  int receiveTimeoutMs = kDefaultTimeoutMs;
  // The whole call, for answers that are decoded; 0 or less: none.
  int totalTimeoutMs = kDefaultTotalTimeoutMs;
  // For answers taken as bytes and downloads, counted from the answer's start; 0 or less: none.
  qint64 minAnswerBytesPerSecond = kMinAnswerBytesPerSecond;
  int answerRateGraceMs = kAnswerRateGraceMs;
  // A redirect is followed only within the request's origin (scheme, host and port): a body, a
  // header or a query may carry a password or a token, and a generation must not be posted
  // elsewhere. A GET of a public file (a CDN picture, an installer) may also follow one to https.
  bool isPublicFile = false;
  std::shared_ptr<NetXCancelToken> cancelToken;
  qint64 maxJsonAnswerBytes = kMaxJsonAnswerBytes;
  qint64 maxRawAnswerBytes = kMaxPictureAnswerBytes;  // for answers taken as bytes
  qint64 maxDownloadBytes = kMaxPictureAnswerBytes;   // for a download's file
  bool isLogResponse = true;                          // large answers clear it
  bool isAbsoluteUrl = false;                         // path() already is the whole URL
  bool isCommonParams = true;                         // read by the application's requests when they build url()
  QString contentType = kFormContentType;

  virtual HttpMethod httpMethod() const = 0;
  // The path under the service (a leading "/" is optional), or the whole URL with isAbsoluteUrl.
  virtual QString path() const = 0;
  // Host, with ":port" when one is needed.
  virtual QString authority() const;
  virtual bool https() const;
  // What a POST sends: a map (the usual case) or a text sent as it stands.
  virtual Json getParams() const;
  virtual Json decryptResponse(const Json& data) const;
  // Not const: the application's requests add their common parameters while building it.
  virtual QString url();
  // Where a download is written; only download requests have one.
  virtual QString downloadPath() const;
  // Why the finished file at `partPath` must not take the download's path (it is not what the caller
  // fetches); nothing when it may. Asked once the whole answer is in, before anything is committed.
  virtual std::optional<QString> downloadFault(const QString& partPath) const;

  NetXAbsRequest& addParam(const QString& key, const QString& value);
  NetXAbsRequest& addParam(const QString& key, const char* value) { return addParam(key, QString::fromUtf8(value)); }
  NetXAbsRequest& addParam(const QString& key, bool value);
  NetXAbsRequest& addParam(const QString& key, double value);
  template <std::integral I>
  requires(!std::same_as<I, bool>) NetXAbsRequest& addParam(const QString& key, I value) {
    return addParam(key, QString::number(value));
  }
};

}  // namespace netx_wrapper
