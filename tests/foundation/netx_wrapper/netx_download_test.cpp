/*
 * Tests downloads by NetXHttpClient from a local FakeHttpServer into a temporary folder. A
 * download writes into a part file beside the target, named after the target, the process id and a
 * further number, and renames it onto the target only once the body is whole. The helpers list and
 * measure part files by reading the folder, so a test can watch a download as it runs and cancel
 * it at a chosen moment. The tests then check that failures leave any older target untouched and
 * no part file behind, and that a download removes only the part files of processes that have
 * ended.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "netx_test_support.h"
#include "testing/fake_http/fake_http_server.h"

using namespace netx_wrapper;
using namespace netx_test;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;

namespace {
// A file that cannot be opened, a missing one included, reads as an empty array.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

// The part files of a download target, whoever wrote them.
QStringList partFilesOf(const QString& savePath) {
  const QFileInfo target(savePath);
  // The name is used as a wildcard, so names such as "x.partial" match too; hidden files are
  // included, and sorting by name keeps the order stable between calls.
  return target.absoluteDir().entryList({target.fileName() + ".part*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

qint64 partBytesOf(const QString& savePath) {
  qint64 bytes = 0;
  // The listed names are relative, so each is resolved against the target's folder before its size
  // is read; with no part files the sum is zero.
  for (const QString& name : partFilesOf(savePath)) bytes += QFileInfo(QFileInfo(savePath).dir(), name).size();
  return bytes;
}

QByteArray patterned(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // Each byte depends on its position, so bytes written at the wrong offset show up as a mismatch:
  // i = 2 gives 262 & 0xff = 6, and i = 7 gives 917 + 1 = 918, which masks to 150.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

class NetXDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    log_wrapper::ConsoleStorage::shared().enabled = true;
    server.start();
  }

  // A save path with slashes puts the file in subfolders that may not exist yet.
  std::shared_ptr<UrlRequest> downloadOf(const QString& path, const QString& file) {
    auto request = std::make_shared<UrlRequest>(HttpMethod::DOWNLOAD, server.url(path));
    request->savePath = dir.filePath(file);
    return request;
  }

  // Members are destroyed in reverse order, so the client goes first while the server, folder and
  // scope still exist.
  base::WindowScope scope;
  QTemporaryDir dir;
  FakeHttpServer server;
  NetXHttpClient client;
};
}  // namespace

TEST_F(NetXDownloadTest, WritesThePartFileAndRenamesItOnlyWhenComplete) {
  const QByteArray content = patterned(600 * 1024);
  server.route("GET", "/pkg.zip", FakeReply::bytes(content));
  auto request = downloadOf("/pkg.zip", "pkg.zip");
  // The older file means the final rename must replace an existing target.
  writeFile(request->savePath, "old");

  struct Seen {
    qint64 received;
    qint64 total;
    bool partExists;
    QByteArray finalContent;
  };
  std::vector<Seen> progress;
  QString partName;
  // Runs on each progress report and records the counts, whether exactly one part file exists at
  // that moment and what the target holds; it also keeps the first part file name it sees.
  client.progressCallback = [&](qint64 received, qint64 total) {
    const QStringList parts = partFilesOf(request->savePath);
    progress.push_back({received, total, parts.size() == 1, readAll(request->savePath)});
    if (partName.isEmpty() && !parts.isEmpty()) partName = parts.front();
  };

  const auto response = base::runToCompletion(client.download(request));

  EXPECT_EQ(response.code, 200);
  // The body goes only to disk, so the response carries a status but no data.
  EXPECT_FALSE(response.data.has_value());
  EXPECT_EQ(readAll(request->savePath), content);
  EXPECT_TRUE(partFilesOf(request->savePath).isEmpty());
  // The part file is this process's own: two windows fetching one file never share it.
  EXPECT_TRUE(partName.startsWith(QStringLiteral("pkg.zip.part-%1-").arg(QCoreApplication::applicationPid())))
      << partName.toStdString();
  ASSERT_FALSE(progress.empty());
  // The last report covers the whole body: received and total are both 600 * 1024 = 614400.
  EXPECT_EQ(progress.back().received, content.size());
  EXPECT_EQ(progress.back().total, content.size());
  for (size_t i = 0; i < progress.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(progress[i].received, progress[i - 1].received);
    }
    EXPECT_TRUE(progress[i].partExists);
    EXPECT_EQ(progress[i].finalContent, "old");  // the final name is untouched while bytes arrive
  }
  EXPECT_EQ(server.lastRequest().header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(netLines(),
            (QStringList{"file req url = " + server.url("/pkg.zip"), "ok file url = " + server.url("/pkg.zip")}));
}

TEST_F(NetXDownloadTest, MakesAMissingFolder) {
  server.route("GET", "/a.png", FakeReply::bytes("png"));
  auto request = downloadOf("/a.png", "deep/er/a.png");
  base::runToCompletion(client.download(request));
  EXPECT_EQ(readAll(request->savePath), "png");
}

TEST_F(NetXDownloadTest, AFailedDownloadLeavesNoFileAndKeepsAnOlderOne) {
  struct Case {
    const char* name;
    FakeReply reply;
    bool cancel;
    NetXErrorType type;
    int code;
  };
  const QByteArray content = patterned(64 * 1024);
  // Mid-body failures expect 200 because the status had already arrived; a cancel before any
  // answer has no status and expects -99999.
  const std::vector<Case> cases = {
      {"404", FakeReply::text("not here", 404), false, NetXErrorType::incorrect, 404},
      {"connection broken mid-body", FakeReply::bytes(content).cutAfter(20000, FakeReply::Kind::headThenDrop), false,
       NetXErrorType::unknown, 200},
      {"cancelled mid-body", FakeReply::bytes(content).cutAfter(20000, FakeReply::Kind::headThenStall), true,
       NetXErrorType::interrupt, 200},
      {"cancelled before any answer", FakeReply::stall(), true, NetXErrorType::interrupt, -99999},
  };
  for (const auto& c : cases) {
    for (bool hadFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (hadFile ? " over an older file" : ""));
      server.clearRequests();
      server.route("GET", "/f.bin", c.reply);
      auto request = downloadOf("/f.bin", "f.bin");
      // Removing the target keeps the "older" file of one round out of a round that expects no
      // file.
      QFile::remove(request->savePath);
      if (hadFile) writeFile(request->savePath, "older");
      request->cancelToken = std::make_shared<NetXCancelToken>();

      auto task = client.download(request);
      if (c.cancel) {
        // The cancel comes only once the server holds the request, so it meets a request in
        // flight.
        ASSERT_TRUE(server.waitForRequests(1));
        if (c.reply.kind == FakeReply::Kind::headThenStall) {
          // Cancel only once part of the body sits in the part file.
          ASSERT_TRUE(base::processEventsUntil([&] { return partBytesOf(request->savePath) > 0; }));
        }
        request->cancelToken->cancel();
      }
      const auto failure = failureOf(std::move(task));

      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->type(), c.type);
      EXPECT_EQ(failure->code(), c.code);
      // Whatever the failure, no part file may stay beside the target.
      EXPECT_TRUE(partFilesOf(request->savePath).isEmpty());
      if (hadFile) {
        EXPECT_EQ(readAll(request->savePath), "older");
      } else {
        EXPECT_FALSE(QFile::exists(request->savePath));
      }
    }
  }
}

TEST_F(NetXDownloadTest, AnUnwritablePathIsAnUnknownErrorBeforeAnythingIsSent) {
  // A regular file stands where the save path needs a folder, so neither the folder nor the file
  // can be made.
  writeFile(dir.filePath("plainfile"), "x");
  auto request = downloadOf("/a.bin", "plainfile/a.bin");  // a folder that is a file
  const auto failure = failureOf(client.download(request));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->type(), NetXErrorType::unknown);
  EXPECT_EQ(failure->code(), -10000);
  // A short pause lets a stray request reach the server before the check that none did.
  base::runToCompletion(base::delay(50));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetXDownloadTest, TwoDownloadsOfOneFileKeepTheirOwnPartFiles) {
  // Two windows fetch the same file: the first stalls part-way and is then cancelled, while the
  // second answers a little later in full.
  const QByteArray first = patterned(64 * 1024);
  const QByteArray second = QByteArray(48 * 1024, 's');
  server.route("GET", "/first", FakeReply::bytes(first).cutAfter(20000, FakeReply::Kind::headThenStall));
  server.route("GET", "/second", FakeReply::bytes(second).after(300));
  auto stalled = downloadOf("/first", "shared.bin");
  stalled->cancelToken = std::make_shared<NetXCancelToken>();
  auto complete = downloadOf("/second", "shared.bin");

  auto stalledTask = client.download(stalled);
  // The first download must already have bytes on disk when the second starts, so both part files
  // exist together.
  ASSERT_TRUE(base::processEventsUntil([&] { return partBytesOf(stalled->savePath) > 0; }));
  NetXHttpClient otherWindow;
  auto completeTask = otherWindow.download(complete);
  ASSERT_TRUE(server.waitForRequests(2));
  EXPECT_EQ(partFilesOf(stalled->savePath).size(), 2);
  stalled->cancelToken->cancel();
  const auto cancelled = failureOf(std::move(stalledTask));
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->type(), NetXErrorType::interrupt);

  // The cancel of the first download leaves the second one's part file alone, and that file is
  // what ends up at the target.
  const auto response = base::runToCompletion(std::move(completeTask), 20000);

  EXPECT_EQ(response.code, 200);
  EXPECT_EQ(readAll(complete->savePath), second);
  EXPECT_TRUE(partFilesOf(complete->savePath).isEmpty());
}

TEST_F(NetXDownloadTest, ADownloadRemovesPartFilesOfProcessesThatAreGoneAndKeepsTheRest) {
  // A process that has run and ended: its id names no running process (ids are not reused this soon).
  QProcess ended;
  ended.start(QStringLiteral("true"), {});
  ASSERT_TRUE(ended.waitForStarted());
  const QString gonePid = QString::number(ended.processId());
  // The id was read while "true" ran, and the process has now ended.
  ASSERT_TRUE(ended.waitForFinished());
  // A process that is still running, like another window mid-download.
  QProcess running;
  running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(running.waitForStarted());
  const QString livePid = QString::number(running.processId());

  // The space and brackets in the name require the cleanup to match part files by the target's
  // literal name.
  const QString target = dir.filePath("model [1].bin");
  const QStringList orphans = {target + ".part-" + gonePid + "-1", target + ".part-" + gonePid + "-17"};
  // Kept: a running process's part file, this process's own, names that only look alike
  // (".partial", a non-numeric id), and another target's file from the ended process.
  const QStringList kept = {target + ".part-" + livePid + "-2",
                            target + ".part-" + QString::number(QCoreApplication::applicationPid()) + "-999",
                            target + ".partial", target + ".part-x-1",
                            dir.filePath("other.bin.part-" + gonePid + "-1")};
  for (const QString& path : orphans + kept) writeFile(path, "half");

  server.route("GET", "/model", FakeReply::bytes("whole"));
  auto request = downloadOf("/model", "model [1].bin");
  base::runToCompletion(client.download(request), 20000);

  EXPECT_EQ(readAll(target), "whole");
  for (const QString& path : orphans) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  running.kill();
  running.waitForFinished();
}
