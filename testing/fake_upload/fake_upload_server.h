#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include "testing/fake_http/fake_http_server.h"

// A stand-in for Qiniu's upload host: form upload and the multipart (v2) protocol. It stores what
// it is sent, records every part, and can refuse, stall, drop or answer wrong at each step.
namespace fake_upload {

// An upload token as the account service hands them out: "<ak>:<sign>:<url-safe base64 put policy>".
QString makeUploadToken(const QString& bucket);

struct FormField {
  QString name;
  QString fileName;  // empty for plain fields
  QByteArray contentType;
  QByteArray data;
};

// The fields of a multipart/form-data body, in order; empty when the body is not one.
QList<FormField> parseMultipartForm(const QByteArray& contentType, const QByteArray& body);

struct ReceivedPart {
  QString uploadId;
  int partNumber = 0;
  QByteArray data;
};

class FakeUploadServer : public fake_http::FakeHttpServer {
 public:
  enum class Step { form, init, part, complete };
  // endless: status `status`, then a body that never ends. redirect: `status` (307 by default for it)
  // to redirectTarget, the same path on another host.
  enum class Behaviour { right, fail, stall, drop, wrongAnswer, endless, redirect };

  static inline const QByteArray kReqId = "fake-reqid-0001";

  // Only this token is accepted (the token field of a form, "UpToken <token>" otherwise).
  explicit FakeUploadServer(QString acceptedToken, QObject* parent = nullptr);

  // How a step answers from now on; `partNumber` narrows a part behaviour to that one part.
  // A failure answers `status` with {"error": ...} and the X-Reqid header.
  void setBehaviour(Step step, Behaviour behaviour, int status = 400, int partNumber = 0);

  // Holds part answers until `inFlight` parts wait at once (fewer once fewer remain of
  // `totalParts`), then answers them all, latest first, after `settleMs` more: a request beyond the
  // allowed number still on its way shows up in maxPartsInFlight meanwhile. A client sending too few
  // at a time never finishes.
  void holdPartsUntil(int inFlight, int totalParts, int settleMs = 200);

  // Where a redirect behaviour sends the client: a base URL to which the request's path is added.
  void setRedirectTarget(const QString& baseUrl) { redirectTarget_ = baseUrl; }

  QList<FormField> lastForm() const { return lastForm_; }
  QList<ReceivedPart> parts() const { return parts_; }
  int maxPartsInFlight() const { return maxInFlight_; }
  std::optional<QByteArray> storedObject(const QString& key) const;
  // The "parts" list of the last complete request as sent.
  Json lastCompleteBody() const { return lastCompleteBody_; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Upload {
    QString bucket;
    QString key;
    std::map<int, QByteArray> parts;
  };

  fake_http::FakeReply answer(const fake_http::RecordedRequest& request);
  fake_http::FakeReply formUpload(const fake_http::RecordedRequest& request);
  fake_http::FakeReply multipartStep(const fake_http::RecordedRequest& request);
  std::optional<fake_http::FakeReply> scripted(Step step, int partNumber, const QString& path) const;
  fake_http::FakeReply error(int status, const QByteArray& text) const;
  void holdPart(const fake_http::FakeReply& reply);
  void releaseHeld();

  QString acceptedToken_;
  QString redirectTarget_;
  std::map<std::pair<Step, int>, std::pair<Behaviour, int>> behaviours_;
  QList<FormField> lastForm_;
  QList<ReceivedPart> parts_;
  std::map<QString, Upload> uploads_;
  std::map<QString, QByteArray> objects_;
  Json lastCompleteBody_;
  int nextUploadId_ = 1;

  QTcpSocket* currentSocket_ = nullptr;
  int holdInFlight_ = 0;
  int holdTotal_ = 0;
  int settleMs_ = 0;
  bool releasing_ = false;
  int answeredParts_ = 0;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  QList<QPair<QPointer<QTcpSocket>, QByteArray>> held_;
};

}  // namespace fake_upload
