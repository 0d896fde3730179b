/*
 * Tests the local-file side of the asset storage against a fake HTTP server and a temporary
 * folder. It covers downloads into an export folder, the size and content checks a downloaded
 * result must pass, refusal of URLs that yield no file name, and local write, read and delete. It
 * also covers recursive folder copies and where the asset manager puts its folders. Failures are
 * checked by return value, by what the folder holds (hidden files included) and by the log line
 * they leave.
 */
#include "app/cloud/assets_cloud_storage.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/cloud/assets_manager.h"
#include "foundation/base/async.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/reply_watch.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/cloud/cloud_test_support.h"

namespace {

using fake_http::FakeReply;

QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkMagenta);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The base class alone: its upload is not under test here.
class LocalStorage : public cloud::AssetsCloudStorage {
 public:
  // Upload always answers false, so only the base class's own download and file code runs.
  QCoro::Task<bool> uploadFile(QString, QString) override { co_return false; }
};

class AssetsCloudStorageTest : public cloud_test::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    server_.start();
  }

  QString readAll(const QString& path) {
    QFile file(path);
    // "<missing>" stands in for an unreadable file, so a failed copy shows as a text mismatch and
    // not as an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
  }

  QTemporaryDir dir_;
  fake_http::FakeHttpServer server_;
  LocalStorage storage_;
};

// The file name comes from the URL path without its query: /out/abc_1.png?e=1 is saved as
// exportDir/abc_1.png, and nothing else is left in the folder.
TEST_F(AssetsCloudStorageTest, GeneratedImageLandsInTheExportFolderUnderItsUrlName) {
  const QByteArray png = pngOf(QSize(40, 30));
  server_.route("GET", "/out/abc_1.png", FakeReply::bytes(png, "image/png"));
  const QString exportDir = dir_.filePath("export/gen1");

  const auto path = base::runToCompletion(storage_.downloadToFolder(server_.url("/out/abc_1.png?e=1"), exportDir));

  ASSERT_TRUE(path);
  EXPECT_EQ(*path, exportDir + "/abc_1.png");
  QFile file(*path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), png);
  EXPECT_EQ(QDir(exportDir).entryList(QDir::Files), QStringList{"abc_1.png"});
}

TEST_F(AssetsCloudStorageTest, FailedDownloadLeavesNoPartialFile) {
  const QByteArray body(64 * 1024, 'x');
  server_.route("GET", "/refused.png", FakeReply::text("gone", 500));
  // Two failures: a 500, and a 65,536-byte body cut after 1000 bytes.
  server_.route("GET", "/cut.png", FakeReply::bytes(body).cutAfter(1000, FakeReply::Kind::headThenDrop));
  const QString exportDir = dir_.filePath("export/gen2");
  for (const QString& path : {QStringLiteral("/refused.png"), QStringLiteral("/cut.png")}) {
    // Cleared per path, so the log check below sees this path's line and not the previous one's.
    log_wrapper::ConsoleStorage::shared().clear();
    EXPECT_FALSE(base::runToCompletion(storage_.downloadToFolder(server_.url(path), exportDir))) << path.toStdString();
    EXPECT_TRUE(QDir(exportDir).entryList(QDir::Files | QDir::Hidden).isEmpty()) << path.toStdString();
    EXPECT_TRUE(logged("文件下载失败："));
  }
  // No route is set for /x, so the fake server answers 404 and no x.png may appear.
  EXPECT_FALSE(
      base::runToCompletion(storage_.downloadFile(server_.url("/x"), dir_.filePath("d"), "x.png")));  // no route: 404
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("d/x.png")));
}

// Only a real picture of at most kMaxPictureAnswerBytes is committed. One byte more fails, as do
// an endless body, a Content-Length over the cap, bytes that are not a picture, a picture 8193
// pixels wide and any error status, whatever its body size.
TEST_F(AssetsCloudStorageTest, AResultIsCommittedOnlyWithinItsCapAndAsAPictureOfAResultsSize) {
  const qint64 cap = netx_wrapper::NetXAbsRequest::kMaxPictureAnswerBytes;
  const qint64 errorCap = netx_wrapper::ReplyWatch::kMaxErrorAnswerBytes;
  const QByteArray png = pngOf(QSize(64, 48));
  // Readers stop at the picture's end, so padding makes a real picture of exactly the cap.
  const auto padded = [&png](qint64 size) { return png + QByteArray(size - png.size(), '\0'); };
  const struct {
    const char* what;
    FakeReply reply;
    bool isCommitted;
  } cases[] = {
      {"at the cap", FakeReply::bytes(padded(cap), "image/png"), true},
      {"over by one", FakeReply::bytes(padded(cap + 1), "image/png"), false},
      {"endless", FakeReply::endless(padded(64 * 1024), "image/png"), false},
      {"lying length",
       FakeReply::bytes(png, "image/png")
           .withHeader("Content-Length", QByteArray::number(cap + 1))
           .cutAfter(png.size(), FakeReply::Kind::headThenStall),
       false},
      {"not a picture", FakeReply::bytes(QByteArray(1000, 'x'), "image/png"), false},
      {"more pixels than any result", FakeReply::bytes(pngOf(QSize(8193, 1)), "image/png"), false},
      {"404 endless", FakeReply::endless().withStatus(404), false},
      {"500 endless", FakeReply::endless().withStatus(500), false},
      {"500 lying length",
       FakeReply::text("oops", 500)
           .withHeader("Content-Length", QByteArray::number(errorCap + 1))
           .cutAfter(4, FakeReply::Kind::headThenStall),
       false},
      {"500 over by one", FakeReply::text(QByteArray(errorCap + 1, 'e'), 500), false},
      {"500 at the cap", FakeReply::text(QByteArray(errorCap, 'e'), 500), false},
  };
  const QString folder = dir_.filePath("export/capped");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_http::FakeHttpServer host;  // of its own: an aborted answer holds its connection a while
    host.start();
    host.route("GET", "/out-1.png", c.reply);
    // The first case commits ai.png; without this removal every later case would find the
    // cap-sized file left from it.
    QFile::remove(folder + "/ai.png");

    // Allows 30 s, so the endless and stalled answers must end through the client's own limits.
    const bool downloaded =
        base::runToCompletion(storage_.downloadFile(host.url("/out-1.png"), folder, "ai.png"), 30000);

    EXPECT_EQ(downloaded, c.isCommitted);
    // A file that does not exist has size 0, so failed cases pass only when nothing was written.
    EXPECT_EQ(QFileInfo(folder + "/ai.png").size(), c.isCommitted ? cap : 0);
    // Nothing else is left in the folder: no part file, whatever the answer.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              c.isCommitted ? QStringList{"ai.png"} : QStringList{});
  }
}

// The paths "/a/.." and "/" give no usable file name. Both are refused, and the server must have
// received no request at all.
TEST_F(AssetsCloudStorageTest, UnsafeServerNameIsRefusedBeforeDownloading) {
  const QString exportDir = dir_.filePath("export/gen3");
  for (const QString& url : {server_.url("/a/.."), server_.url("/")}) {
    EXPECT_FALSE(base::runToCompletion(storage_.downloadToFolder(url, exportDir))) << url.toStdString();
  }
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(AssetsCloudStorageTest, LocalFilesRoundTripAndReportTheirErrors) {
  const QString folder = dir_.filePath("a/b");
  // The round trip keeps non-ASCII text; a file that is absent reads as nullopt.
  EXPECT_TRUE(base::runToCompletion(storage_.writeStringToLocal(folder, "cfg.json", "{\"x\":\"中文\"}")));
  EXPECT_EQ(base::runToCompletion(storage_.readFromLocal(folder + "/cfg.json")), "{\"x\":\"中文\"}");
  EXPECT_EQ(base::runToCompletion(storage_.readFromLocal(folder + "/none.json")), std::nullopt);

  // A folder that is a file cannot be made: the write fails with the folder in its message.
  const QString blocker = dir_.filePath("blocker");
  // A plain file named blocker makes blocker/sub impossible to create.
  QFile(blocker).open(QIODevice::WriteOnly);
  EXPECT_FALSE(base::runToCompletion(storage_.writeStringToLocal(blocker + "/sub", "f.json", "{}")));
  EXPECT_TRUE(logged("文件写入失败：" + blocker + "/sub | e = "));

  EXPECT_TRUE(base::runToCompletion(storage_.deleteFile(folder + "/cfg.json")));
  EXPECT_FALSE(QFileInfo::exists(folder + "/cfg.json"));
  // Deleting a file that is already gone still answers true.
  EXPECT_TRUE(base::runToCompletion(storage_.deleteFile(folder + "/cfg.json")));  // nothing left to delete
}

TEST_F(AssetsCloudStorageTest, CopyFolderCopiesFilesAndFoldersRecursively) {
  const QString from = dir_.filePath("from");
  ASSERT_TRUE(QDir().mkpath(from + "/inner/deeper"));
  ASSERT_TRUE(QDir().mkpath(from + "/empty"));
  for (const QString& name :
       {QStringLiteral("a.png"), QStringLiteral("inner/b.json"), QStringLiteral("inner/deeper/c")}) {
    QFile file(from + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name.toUtf8());
  }
  const QString to = dir_.filePath("to/x");
  // Neither "to" nor "to/x" exists yet, so the copy creates the whole target path and the empty
  // subfolder.
  storage_.copyFolderSync(from, to);
  EXPECT_EQ(readAll(to + "/a.png"), "a.png");
  EXPECT_EQ(readAll(to + "/inner/b.json"), "inner/b.json");
  EXPECT_EQ(readAll(to + "/inner/deeper/c"), "inner/deeper/c");
  EXPECT_TRUE(QFileInfo(to + "/empty").isDir());

  // Repeating a copy replaces the older copies.
  QFile changed(from + "/a.png");
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
  changed.write("new");
  changed.close();
  // The second copy into the same target must overwrite a.png and not keep the old content.
  storage_.copyFolderSync(from, to);
  EXPECT_EQ(readAll(to + "/a.png"), "new");

  const QString emptyTarget = dir_.filePath("empty_copy");
  storage_.copyFolderSync(from + "/empty", emptyTarget);
  EXPECT_TRUE(QFileInfo(emptyTarget).isDir());
  EXPECT_TRUE(QDir(emptyTarget).isEmpty());
}

// init places usrPath at Usr and downloadPath at Download under the app data location and creates
// both. The paths are compared after fromNativeSeparators, so separator style does not matter.
TEST_F(AssetsCloudStorageTest, ManagerFoldersLieUnderApplicationData) {
  cloud::AssetsManager manager(account_);
  base::runToCompletion(manager.init());
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  EXPECT_EQ(QDir::fromNativeSeparators(manager.usrPath), base + "/Usr");
  EXPECT_EQ(QDir::fromNativeSeparators(manager.storage.downloadPath), base + "/Download");
  EXPECT_TRUE(QFileInfo(manager.usrPath).isDir());
  EXPECT_TRUE(QFileInfo(manager.storage.downloadPath).isDir());
}

}  // namespace
