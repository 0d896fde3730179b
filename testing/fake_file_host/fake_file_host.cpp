/*
 * Serves in-memory files through one catch-all GET route on the fake HTTP server. Each request's
 * decoded path is looked up in three maps: a fail fault answers first, then the file map (404 when
 * absent), then a stall fault cuts the found body short. The path's delay is added last, on top of
 * every outcome.
 */
#include "testing/fake_file_host/fake_file_host.h"

#include <stdexcept>

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace fake_file_host {

FakeFileHost::FakeFileHost() {
  // Registered once with path "*". A route added later through http() for a specific path would
  // win, because the server tries the latest route first.
  server_.route("GET", QStringLiteral("*"),
                [this](const fake_http::RecordedRequest& request) { return replyFor(request); });
}

quint16 FakeFileHost::start(quint16 port) { return server_.start(port); }

void FakeFileHost::stop() { server_.stop(); }

QString FakeFileHost::baseUrl() const { return server_.url(); }

QString FakeFileHost::url(const QString& path) const { return server_.url(path); }

void FakeFileHost::addFile(const QString& path, QByteArray bytes) { files_[path] = std::move(bytes); }

void FakeFileHost::addFolder(const QString& folder) {
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.toStdString());
    // The key is "/" plus the path relative to the folder: "/tmp/x/a/b.png" under "/tmp/x" is
    // served at "/a/b.png". A read failure throws and keeps the files already added.
    addFile(QLatin1Char('/') + root.relativeFilePath(file), in.readAll());
  }
}

void FakeFileHost::removeFile(const QString& path) { files_.erase(path); }

void FakeFileHost::setStall(const QString& path, qint64 afterBytes) { faults_[path] = Fault{true, afterBytes, 200}; }

void FakeFileHost::setFail(const QString& path, int status) { faults_[path] = Fault{false, 0, status}; }

void FakeFileHost::clearFault(const QString& path) { faults_.erase(path); }

void FakeFileHost::setDelayMs(const QString& path, int delayMs) {
  if (delayMs > 0) {
    delays_[path] = delayMs;
  } else {
    delays_.erase(path);
  }
}

QStringList FakeFileHost::requestedPaths() const {
  QStringList out;
  for (const auto& request : server_.requests()) out << request.path;
  return out;
}

fake_http::FakeReply FakeFileHost::replyFor(const fake_http::RecordedRequest& request) const {
  fake_http::FakeReply reply = plainReplyFor(request);
  if (const auto delay = delays_.find(request.path); delay != delays_.end()) reply.after(delay->second);
  return reply;
}

fake_http::FakeReply FakeFileHost::plainReplyFor(const fake_http::RecordedRequest& request) const {
  const auto fault = faults_.find(request.path);
  // A fail fault answers its status even when no file is stored at the path; a stall fault only
  // takes effect once a file is found.
  if (fault != faults_.end() && !fault->second.stall) {
    return fake_http::FakeReply::text("server error", fault->second.status);
  }
  const auto file = files_.find(request.path);
  if (file == files_.end()) return fake_http::FakeReply::text("not found", 404);
  fake_http::FakeReply reply = fake_http::FakeReply::bytes(file->second);
  // The head still announces the whole body's length: setStall(path, 100) sends the full
  // Content-Length and then only 100 bytes.
  if (fault != faults_.end()) reply.cutAfter(fault->second.afterBytes, fake_http::FakeReply::Kind::headThenStall);
  return reply;
}

}  // namespace fake_file_host
