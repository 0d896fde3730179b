#include "foundation/netx_wrapper/reply_watch.h"

#include <algorithm>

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

void ReplyWatch::abortFor(Reason reason, const QString& message) {
  if (reason_ != Reason::none || !reply_ || reply_->isFinished()) return;
  reason_ = reason;
  message_ = message;
  timer_.stop();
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
