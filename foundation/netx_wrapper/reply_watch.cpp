#include "foundation/netx_wrapper/reply_watch.h"

#include <algorithm>
#include <limits>

namespace netx_wrapper {
namespace {
const QString kConnecting = QStringLiteral("connecting timed out");
const QString kSending = QStringLiteral("sending timed out");
const QString kReceiving = QStringLiteral("receiving timed out");
}  // namespace

ReplyWatch::ReplyWatch(QNetworkReply* reply, Limits limits, std::shared_ptr<NetXCancelToken> token)
    : QObject(reply), reply_(reply), limits_(limits), token_(std::move(token)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { abortFor(Reason::timeout, timerLabel_); });

  connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
    if (total > 0 && sent < total) {
      arm(limits_.sendMs, kSending);
    } else {
      arm(limits_.receiveMs, kReceiving);
    }
  });
  connect(reply, &QNetworkReply::requestSent, this, [this] { arm(limits_.receiveMs, kReceiving); });
  // Every sign of life of the answer restarts the receive limit: it bounds silence, not size.
  connect(reply, &QNetworkReply::metaDataChanged, this, [this] { arm(limits_.receiveMs, kReceiving); });
  connect(reply, &QNetworkReply::downloadProgress, this, [this] { arm(limits_.receiveMs, kReceiving); });
  connect(reply, &QNetworkReply::finished, &timer_, &QTimer::stop);

  totalTimer_.setSingleShot(true);
  connect(&totalTimer_, &QTimer::timeout, this, [this] {
    abortFor(Reason::timeout, QStringLiteral("the request took longer than %1 ms").arg(limits_.totalMs));
  });
  connect(reply, &QNetworkReply::finished, &totalTimer_, &QTimer::stop);
  if (limits_.totalMs > 0) totalTimer_.start(limits_.totalMs);

  rateTimer_.setSingleShot(true);
  connect(&rateTimer_, &QTimer::timeout, this, [this] {
    abortFor(Reason::timeout,
             QStringLiteral("the answer came slower than %1 bytes a second").arg(limits_.minBytesPerSecond));
  });
  connect(reply, &QNetworkReply::finished, &rateTimer_, &QTimer::stop);
  if (limits_.minBytesPerSecond > 0) {
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
      if (answerStarted_.isValid()) return;
      answerStarted_.start();
      armRate(0);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
      if (answerStarted_.isValid()) armRate(received);
    });
  }

  if (token_) {
    connect(token_.get(), &NetXCancelToken::cancelled, this, [this] {
      abortFor(Reason::cancel,
               token_->reason().isEmpty() ? QStringLiteral("the request was cancelled") : token_->reason());
    });
  }
  arm(limits_.connectMs, kConnecting);
}

void ReplyWatch::arm(int ms, const QString& label) {
  if (reason_ != Reason::none) return;
  if (ms <= 0) {
    timer_.stop();
    return;
  }
  timerLabel_ = label;
  timer_.start(ms);
}

// The rate timer fires when what came so far would fall below the minimum average: a body that
// keeps pace pushes it on with every progress report.
void ReplyWatch::armRate(qint64 received) {
  if (reason_ != Reason::none) return;
  const qint64 dueMs = limits_.rateGraceMs + received * 1000 / limits_.minBytesPerSecond;
  const qint64 leftMs = dueMs - answerStarted_.elapsed();
  if (leftMs <= 0) {
    rateTimer_.start(0);
    return;
  }
  rateTimer_.start(int(std::min<qint64>(leftMs, std::numeric_limits<int>::max())));
}

void ReplyWatch::abortFor(Reason reason, const QString& message) {
  if (reason_ != Reason::none || !reply_ || reply_->isFinished()) return;
  reason_ = reason;
  message_ = message;
  timer_.stop();
  totalTimer_.stop();
  rateTimer_.stop();
  QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
}

void ReplyWatch::capAnswerBytes(qint64 maxBytes) {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  const auto check = [this, reply, maxBytes](qint64 bytes) {
    const qint64 cap = capFor(reply, maxBytes);
    if (cap > 0 && bytes > cap) abortFor(Reason::badAnswer, tooLargeText(cap));
  };
  // The announced length comes with the headers: a body that says it is too large is refused unread.
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply, check] {
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known) check(announced);
  });
  // Progress reports are held back to a few a second, megabytes apart on a fast line, so what the
  // reply holds is checked as each piece arrives; a reader that drains the reply counts for itself.
  connect(reply, &QNetworkReply::readyRead, this, [reply, check] { check(reply->bytesAvailable()); });
  connect(reply, &QNetworkReply::downloadProgress, this,
          [check](qint64 received, qint64 total) { check(std::max(received, total)); });
}

bool ReplyWatch::isSuccess(const QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

qint64 ReplyWatch::capFor(const QNetworkReply* reply, qint64 maxBytes) {
  if (isSuccess(reply)) return maxBytes;
  return maxBytes > 0 ? std::min(maxBytes, kMaxErrorAnswerBytes) : kMaxErrorAnswerBytes;
}

QString ReplyWatch::tooLargeText(qint64 maxBytes) {
  return QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
}

}  // namespace netx_wrapper
