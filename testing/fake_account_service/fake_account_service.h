#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "foundation/base/json.h"
#include "testing/fake_http/fake_http_server.h"

// The maker's account service on loopback: every API path under "/lumetra/" and "/lumetra_test/",
// answering {"code", "msg", "data"} envelopes as text, as the real service does. Each path can
// answer right, wrong, stall or refuse, and every request is recorded with its form fields.
namespace fake_account_service {

enum class Behaviour {
  right,   // code 1 with the path's data
  wrong,   // code 0, msg "wrong", no data
  stall,   // read the request, never answer
  refuse,  // close the connection without an answer
};

class FakeAccountService {
 public:
  FakeAccountService();

  // Listens on 127.0.0.1 (0: any free port) and answers the port.
  quint16 start(quint16 port = 0);
  void stop();
  // "127.0.0.1:<port>", the form the build settings take a host in.
  QString hostAndPort() const;
  // Points the build's service hosts at this stand-in over plain http (tests only).
  void pointBuildConfigHere() const;

  // The API paths served, as the client names them ("api/user/login", ...).
  static QStringList apiPaths();
  // The data of a right answer when nothing else was set.
  static Json defaultData(const QString& apiPath);

  void answer(const QString& apiPath, Behaviour behaviour);
  // Every answer of the path, whatever its behaviour, waits this long first (0: none).
  void setDelayMs(const QString& apiPath, int delayMs);
  // The data of the path's right answers.
  void setData(const QString& apiPath, Json data);
  // A body sent as it stands instead of an envelope, with an HTTP status.
  void setRawBody(const QString& apiPath, QByteArray body, int status = 200);

  // An application/x-www-form-urlencoded body split on its raw delimiters and then decoded, so an
  // encoded "&", "=" or "+" inside a value reads back as itself.
  static QList<QPair<QString, QString>> decodeForm(const QByteArray& body);

  // The requests to an API path under either service folder, oldest first.
  QList<fake_http::RecordedRequest> requestsTo(const QString& apiPath) const;
  // The form fields of the latest request to the path; empty when none arrived.
  QList<QPair<QString, QString>> lastFields(const QString& apiPath) const;
  QStringList lastFieldKeys(const QString& apiPath) const;

  fake_http::FakeHttpServer& http() { return server_; }

 private:
  struct PathState {
    Behaviour behaviour = Behaviour::right;
    // The success envelope around the data set for the path, written once: the stand-in answers on
    // the window's own thread in tests and benches, and a real service's writing costs the window nothing.
    std::optional<QByteArray> dataBody;
    std::optional<QByteArray> rawBody;
    int status = 200;
    int delayMs = 0;
  };

  fake_http::FakeReply replyFor(const QString& apiPath) const;
  static fake_http::FakeReply behaviourReply(const QString& apiPath, const PathState& state);

  fake_http::FakeHttpServer server_;
  std::map<QString, PathState> states_;
};

}  // namespace fake_account_service
