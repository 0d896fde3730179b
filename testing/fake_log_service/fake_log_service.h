#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "testing/fake_http/fake_http_server.h"

// The log service's web-tracking endpoint on loopback:
//   GET /logstores/<logstore>/track?APIVersion=0.6.0&k=v&...
// One event per request. Requests over 16 KB, without APIVersion or with another version are
// rejected with 400. Accepted events are kept as their decoded (key, value) pairs in the order
// they arrived. The endpoint can answer right, answer wrong (500), stall or refuse.
namespace fake_log_service {

enum class Behaviour {
  right,   // 200, the event is stored
  wrong,   // 500, nothing stored
  stall,   // read the request, never answer
  refuse,  // close the connection without an answer
};

struct TrackedEvent {
  QString logstore;
  QList<QPair<QString, QString>> fields;  // decoded, in query order, APIVersion included

  QStringList keys() const;
  // The first value under `key`; empty when absent.
  QString value(const QString& key) const;
};

class FakeLogService {
 public:
  static constexpr int kMaxRequestBytes = 16 * 1024;
  static inline const QString kApiVersion = QStringLiteral("0.6.0");

  FakeLogService();

  // Listens on 127.0.0.1 (0: any free port) and answers the port.
  quint16 start(quint16 port = 0);
  void stop();
  // "http://127.0.0.1:<port>".
  QString baseUrl() const;
  // Points the build's usage-log host at this stand-in (tests only).
  void pointBuildConfigHere() const;

  void setBehaviour(Behaviour behaviour) { behaviour_ = behaviour; }

  QList<TrackedEvent> events() const { return events_; }
  // Why each rejected request was turned away, oldest first.
  QStringList rejections() const { return rejections_; }
  // Runs the event loop until `count` events are stored; answers whether they were.
  bool waitForEvents(int count, int deadlineMs = 5000);

  // A query split on its raw "&" and "=" and then decoded ("+" reads as a blank), so an encoded
  // delimiter inside a value reads back as itself.
  static QList<QPair<QString, QString>> decodeQuery(const QByteArray& rawQuery);

  fake_http::FakeHttpServer& http() { return server_; }

 private:
  fake_http::FakeReply handle(const fake_http::RecordedRequest& request);
  fake_http::FakeReply reject(const QString& why);

  fake_http::FakeHttpServer server_;
  Behaviour behaviour_ = Behaviour::right;
  QList<TrackedEvent> events_;
  QStringList rejections_;
};

}  // namespace fake_log_service
