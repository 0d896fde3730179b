#pragma once

#include <map>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "testing/fake_http/fake_http_server.h"

// A plain static file host on loopback. Files are served by GET at their path (any query string
// is ignored); a missing file answers 404. A path can be made to answer late, to stall partway
// through its body or to fail with a server error, and every request is recorded.
namespace fake_file_host {

class FakeFileHost {
 public:
  FakeFileHost();

  // Listens on 127.0.0.1 (0: any free port) and answers the port.
  quint16 start(quint16 port = 0);
  void stop();
  // "http://127.0.0.1:<port>".
  QString baseUrl() const;
  // baseUrl() + path; `path` starts with "/".
  QString url(const QString& path) const;

  void addFile(const QString& path, QByteArray bytes);
  // Every file under `folder`, served at "/" + its path relative to the folder.
  void addFolder(const QString& folder);
  void removeFile(const QString& path);

  // Sends the head and the first `afterBytes` of the body, then nothing more.
  void setStall(const QString& path, qint64 afterBytes = 0);
  void setFail(const QString& path, int status = 500);
  // Serves the path normally again.
  void clearFault(const QString& path);
  // Every answer of the path, whatever its fault, waits this long first (0: none). The request is
  // recorded when it arrives.
  void setDelayMs(const QString& path, int delayMs);

  QList<fake_http::RecordedRequest> requests() const { return server_.requests(); }
  // The decoded paths requested, oldest first.
  QStringList requestedPaths() const;
  bool waitForRequests(int count, int deadlineMs = 5000) { return server_.waitForRequests(count, deadlineMs); }

  fake_http::FakeHttpServer& http() { return server_; }

 private:
  struct Fault {
    bool stall = false;
    qint64 afterBytes = 0;
    int status = 500;
  };

  fake_http::FakeReply replyFor(const fake_http::RecordedRequest& request) const;
  // The answer before any delay.
  fake_http::FakeReply plainReplyFor(const fake_http::RecordedRequest& request) const;

  fake_http::FakeHttpServer server_;
  std::map<QString, QByteArray> files_;
  std::map<QString, Fault> faults_;
  std::map<QString, int> delays_;
};

}  // namespace fake_file_host
