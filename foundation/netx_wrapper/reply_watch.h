#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "foundation/netx_wrapper/netx_cancel_token.h"

namespace netx_wrapper {

// Qt reports a time-out and a cancel alike (OperationCanceledError), so every abort of ours goes
// through here and records why first. The watch is a child of its reply and dies with it.
class ReplyWatch : public QObject {
 public:
  enum class Reason { none, timeout, cancel, localFailure, badAnswer };

  // A limit of 0 or less means no limit for that phase.
  struct Limits {
    int connectMs = 0;  // until the request is on its way
    int sendMs = 0;     // between upload steps of a body
    int receiveMs = 0;  // between steps of the answer
    int totalMs = 0;    // the whole call, whatever arrives meanwhile
    // Once the answer's head is in: the body's average rate, after a grace for its first bytes.
    qint64 minBytesPerSecond = 0;
    int rateGraceMs = 0;
  };

  ReplyWatch(QNetworkReply* reply, Limits limits, std::shared_ptr<NetXCancelToken> token);

  // Records the reason and aborts the reply from the event loop, never inside the caller's stack:
  // the awaiting coroutine resumes inside abort(), and a caller of cancel() must not find its
  // request's continuation running under it. The first reason wins; a finished reply is left alone.
  void abortFor(Reason reason, const QString& message);

  // An error page says what went wrong in a few KiB; a peer answering a failure status with more is
  // not worth holding, whatever the route lets a successful answer carry.
  static constexpr qint64 kMaxErrorAnswerBytes = 64 * 1024;

  // Aborts as a bad answer as soon as the announced length (known with the headers) or the bytes
  // received pass the cap, so an endless or oversized body never fills memory whatever its status:
  // `maxBytes` (none when 0 or less) for a 2xx answer, at most kMaxErrorAnswerBytes for any other.
  void capAnswerBytes(qint64 maxBytes);
  // The cap `capAnswerBytes(maxBytes)` holds `reply` to, by the status it has now.
  static qint64 capFor(const QNetworkReply* reply, qint64 maxBytes);
  static bool isSuccess(const QNetworkReply* reply);
  static QString tooLargeText(qint64 maxBytes);

  Reason reason() const { return reason_; }
  QString message() const { return message_; }

 private:
  void arm(int ms, const QString& label);
  void armRate(qint64 received);

  QPointer<QNetworkReply> reply_;
  Limits limits_;
  std::shared_ptr<NetXCancelToken> token_;
  QTimer timer_;
  QString timerLabel_;
  QTimer totalTimer_;
  QTimer rateTimer_;
  QElapsedTimer answerStarted_;
  Reason reason_ = Reason::none;
  QString message_;
};

}  // namespace netx_wrapper
