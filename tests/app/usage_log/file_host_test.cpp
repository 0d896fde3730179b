#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/net/net_x.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"
#include "testing/fake_file_host/fake_file_host.h"

namespace {

class FileHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.start(); }

  std::optional<netx_wrapper::NetXResponse<Json>> download(std::shared_ptr<DownloadRequest> request) {
    return base::runToCompletion(NetX::download(std::move(request)), 20000);
  }

  base::WindowScope scope;
  QTemporaryDir folder;
  fake_file_host::FakeFileHost host;
};

TEST_F(FileHostTest, ServesFilesIgnoringQueriesAndAnswersMissingOrFailingPaths) {
  host.addFile("/files/bin20/common.jsx", "alert(1);");
  const QString target = folder.filePath("common.jsx");
  ASSERT_TRUE(download(std::make_shared<DownloadRequest>(host.url("/files/bin20/common.jsx?v=3"), target)));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "alert(1);");

  EXPECT_FALSE(download(std::make_shared<DownloadRequest>(host.url("/missing.jsx"), folder.filePath("missing.jsx"))));
  host.setFail("/files/bin20/common.jsx");
  EXPECT_FALSE(download(std::make_shared<DownloadRequest>(host.url("/files/bin20/common.jsx"), folder.filePath("b"))));
  EXPECT_FALSE(QFile::exists(folder.filePath("missing.jsx")));
  EXPECT_FALSE(QFile::exists(folder.filePath("b")));
  EXPECT_EQ(host.requestedPaths(), QStringList({"/files/bin20/common.jsx", "/missing.jsx", "/files/bin20/common.jsx"}));
}

TEST_F(FileHostTest, ServesAFolder) {
  QTemporaryDir source;
  ASSERT_TRUE(QDir(source.path()).mkpath("text"));
  QFile out(source.filePath("text/a.jsx"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("a");
  out.close();
  host.addFolder(source.path());
  ASSERT_TRUE(download(std::make_shared<DownloadRequest>(host.url("/text/a.jsx"), folder.filePath("a.jsx"))));
}

TEST_F(FileHostTest, DownloadThatStallsMidBodyLeavesNoFileUnderTheTargetName) {
  host.addFile("/big.bin", QByteArray(64 * 1024, 'z'));
  host.setStall("/big.bin", 20000);
  const QString target = folder.filePath("big.bin");
  auto request = std::make_shared<DownloadRequest>(host.url("/big.bin"), target);
  request->cancelToken = std::make_shared<netx_wrapper::NetXCancelToken>();

  const auto partFiles = [&] {
    return QDir(folder.path()).entryInfoList({"big.bin.part*"}, QDir::Files | QDir::Hidden);
  };

  auto task = NetX::download(request);
  // Part of the body has arrived, then the host went silent.
  ASSERT_TRUE(
      base::processEventsUntil([&] { return !partFiles().isEmpty() && partFiles().front().size() > 0; }, 10000));
  EXPECT_FALSE(QFile::exists(target));
  request->cancelToken->cancel();
  EXPECT_FALSE(base::runToCompletion(std::move(task), 10000));
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(partFiles().isEmpty());
}

}  // namespace
