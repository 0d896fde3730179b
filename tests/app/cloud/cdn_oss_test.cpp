/*
 * Tests object-store uploads through CDNOss and QiniuUploadClient against a fake upload server.
 * Files up to 4 MiB go as one form; larger ones go in 4 MiB parts and are then assembled. SetUp
 * gives the account a token valid for an hour and points the build config's uploadHost at the fake
 * server, so a CDNOss built with only the account also reaches it. Each case checks what the
 * server stored, the error kind and status reported, and which success or failure lines reached
 * the log.
 */
#include "app/cloud/cdn_oss.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "app/global/build_config.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/console_storage.h"
#include "testing/fake_upload/fake_upload_server.h"
#include "tests/app/cloud/cloud_test_support.h"

namespace {

using cloud::CDNOss;
using cloud::QiniuUploadClient;
using cloud::QiniuUploadError;
using fake_upload::FakeUploadServer;
using Step = FakeUploadServer::Step;
using Behaviour = FakeUploadServer::Behaviour;

constexpr qint64 kMiB = 1024 * 1024;
const QString kSuccessLog = QStringLiteral("七牛上传成功");

// Each byte depends on its position and its 4 KiB block, modulo 251: byte 1 is 7 and byte 4096 is
// (28672 + 1) % 251 = 59. A part sent at the wrong offset therefore changes the stored object.
QByteArray patterned(qint64 size) {
  QByteArray data(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) data[i] = char((i * 7 + i / 4096) % 251);
  return data;
}

class CDNOssTest : public cloud_test::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    token_ = fake_upload::makeUploadToken("bucket");
    server_ = std::make_unique<FakeUploadServer>(token_);
    server_->start();
    // An expiry an hour ahead counts as valid, so the happy-path tests expect no refresh.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 3600;
    account_->token = cloud_test::tokenRecord(token_, later);
    BuildConfig::mutableForTests().extra["uploadHost"] = server_->url().toStdString();
  }

  QString writeFile(const QString& name, const QByteArray& data) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
  }

  // Short client waits so a stalled step ends the upload quickly.
  CDNOss storage(int timeoutMs = QiniuUploadClient::kDefaultTimeoutMs) {
    return CDNOss(account_, QiniuUploadClient(server_->url(), timeoutMs));
  }

  QTemporaryDir dir_;
  QString token_;
  std::unique_ptr<FakeUploadServer> server_;
};

// The form has exactly three fields in the order token, key, file, and the file field keeps the
// local file name.
TEST_F(CDNOssTest, SmallFileGoesByFormUploadWithTheExactFields) {
  const QByteArray data = patterned(1000);
  const QString path = writeFile("img.png", data);
  CDNOss oss(account_);  // the upload host comes from the build setting

  EXPECT_TRUE(base::runToCompletion(oss.uploadFile("dd/material/img.png", path)));

  const auto form = server_->lastForm();
  ASSERT_EQ(form.size(), 3);
  EXPECT_EQ(form[0].name, "token");
  EXPECT_EQ(form[0].data, token_.toUtf8());
  EXPECT_EQ(form[1].name, "key");
  EXPECT_EQ(form[1].data, "dd/material/img.png");
  EXPECT_EQ(form[2].name, "file");
  EXPECT_EQ(form[2].fileName, "img.png");
  EXPECT_EQ(form[2].data, data);
  EXPECT_EQ(server_->storedObject("dd/material/img.png"), data);
  // The token was still valid, so no refresh was made.
  EXPECT_EQ(account_->refreshCalls, 0);
  EXPECT_TRUE(logged(kSuccessLog + " => https://cdn.example/dd/material/img.png"));
}

TEST_F(CDNOssTest, LargeFileGoesUpInPartsAtMostFiveAtATimeAndIsAssembledByNumber) {
  // 6 * 4 MiB + 123 bytes makes six full parts and a seventh of 123 bytes.
  const QByteArray data = patterned(6 * 4 * kMiB + 123);  // seven parts, the last one short
  const QString path = writeFile("big.psd", data);
  server_->holdPartsUntil(5, 7);
  CDNOss oss = storage();

  EXPECT_TRUE(base::runToCompletion(oss.uploadFile("k/big.psd", path), 60000));

  // A peak of exactly 5 shows that five parts were outstanding together and never a sixth.
  EXPECT_EQ(server_->maxPartsInFlight(), 5);
  QSet<int> numbers;
  for (const auto& part : server_->parts()) {
    EXPECT_EQ(part.data.size(), part.partNumber == 7 ? 123 : 4 * kMiB);
    numbers.insert(part.partNumber);
  }
  EXPECT_EQ(numbers, (QSet<int>{1, 2, 3, 4, 5, 6, 7}));
  const Json sent = server_->lastCompleteBody();
  ASSERT_EQ(sent["parts"].size(), 7u);
  // The complete request lists parts by number 1 to 7, whatever order they were answered in.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sent["parts"][i]["partNumber"], i + 1);
  EXPECT_EQ(sent["fname"], "big.psd");
  EXPECT_EQ(server_->storedObject("k/big.psd"), data);
  EXPECT_TRUE(logged(kSuccessLog));
}

TEST_F(CDNOssTest, OnePartIsTheFormLimit) {
  struct Case {
    qint64 size;
    int parts;
  };
  // Exactly 4 MiB still goes as a form, so no PUT is seen; one byte more goes in two parts, 4 MiB
  // and 1 byte.
  for (const Case c : {Case{4 * kMiB, 0}, Case{4 * kMiB + 1, 2}}) {
    server_->clearRequests();
    const QString key = QStringLiteral("k/%1").arg(c.size);
    const QByteArray data = patterned(c.size);
    CDNOss oss = storage();
    // key.mid(2) drops "k/", so the local file is named by the size alone.
    EXPECT_TRUE(base::runToCompletion(oss.uploadFile(key, writeFile(key.mid(2), data)), 60000));
    int partRequests = 0;
    for (const auto& request : server_->requests()) partRequests += request.method == "PUT" ? 1 : 0;
    EXPECT_EQ(partRequests, c.parts) << c.size;
    EXPECT_EQ(server_->storedObject(key), data);
  }
}

// Each failing step must raise QiniuUploadError of the expected kind, log the failure with the
// key, and never log success or the token. Nothing may be stored. Where the server answered with
// headers, its request id must appear in both the error and the log.
TEST_F(CDNOssTest, FailuresRaiseTheLoggedErrorAndNeverLogSuccess) {
  struct Case {
    const char* name;
    qint64 size;
    Step step;
    Behaviour behaviour;
    int status;
    int partNumber;
    QiniuUploadError::Kind kind;
    bool hasReqId;
  };
  const Case cases[] = {
      {"form refused", 1000, Step::form, Behaviour::fail, 400, 0, QiniuUploadError::Kind::server, true},
      {"form wrong answer", 1000, Step::form, Behaviour::wrongAnswer, 200, 0, QiniuUploadError::Kind::wrongAnswer,
       true},
      {"form dropped", 1000, Step::form, Behaviour::drop, 0, 0, QiniuUploadError::Kind::transport, false},
      {"form stalled", 1000, Step::form, Behaviour::stall, 0, 0, QiniuUploadError::Kind::transport, false},
      {"init refused", 9 * kMiB, Step::init, Behaviour::fail, 401, 0, QiniuUploadError::Kind::server, true},
      {"part refused", 9 * kMiB, Step::part, Behaviour::fail, 500, 2, QiniuUploadError::Kind::server, true},
      {"part wrong answer", 9 * kMiB, Step::part, Behaviour::wrongAnswer, 200, 3, QiniuUploadError::Kind::wrongAnswer,
       true},
      {"complete refused", 9 * kMiB, Step::complete, Behaviour::fail, 400, 0, QiniuUploadError::Kind::server, true},
      // An answer without end is cut at the cap, whatever its status, before it fills memory.
      {"form endless answer", 1000, Step::form, Behaviour::endless, 200, 0, QiniuUploadError::Kind::wrongAnswer, false},
      {"part endless failure", 9 * kMiB, Step::part, Behaviour::endless, 500, 1, QiniuUploadError::Kind::wrongAnswer,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, so one case's failure setting cannot reach the next.
    server_ = std::make_unique<FakeUploadServer>(token_);
    server_->start();
    server_->setBehaviour(c.step, c.behaviour, c.status, c.partNumber);
    log_wrapper::ConsoleStorage::shared().clear();
    // Only the stalled case waits out the client's limit; parts of 4 MiB need the real one under the sanitizers.
    CDNOss oss = storage(c.behaviour == Behaviour::stall ? 500 : QiniuUploadClient::kDefaultTimeoutMs);
    const QString path = writeFile(QStringLiteral("f%1.bin").arg(c.size), patterned(c.size));

    try {
      base::runToCompletion(oss.uploadFile("k/f.bin", path), 60000);
      ADD_FAILURE() << "the upload did not fail";
    } catch (const QiniuUploadError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      if (c.hasReqId) {
        EXPECT_EQ(error.reqId(), FakeUploadServer::kReqId);
      }
    }
    EXPECT_TRUE(logged("七牛上传失败 => k/f.bin"));
    if (c.hasReqId) {
      EXPECT_TRUE(logged("X-Reqid = " + QString::fromUtf8(FakeUploadServer::kReqId)));
    }
    EXPECT_FALSE(logged(kSuccessLog));
    EXPECT_FALSE(logged(token_)) << "the upload token reached the log";
    EXPECT_FALSE(server_->storedObject("k/f.bin"));
  }
}

// The form carries the upload token and the parts its authorization: a redirect elsewhere must not take
// them along, whichever step it answers.
TEST_F(CDNOssTest, ARedirectToAnotherHostSendsItNothing) {
  struct Case {
    const char* name;
    qint64 size;
    Step step;
    int status;
  };
  const Case cases[] = {
      {"form 307", 1000, Step::form, 307},
      {"form 308", 1000, Step::form, 308},
      {"init 307", 9 * kMiB, Step::init, 307},
      {"part 307", 9 * kMiB, Step::part, 307},
  };
  // A fresh pair of servers per case. The upload must throw, and the other host must get no
  // request and store nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUploadServer elsewhere(token_);
    elsewhere.start();
    server_ = std::make_unique<FakeUploadServer>(token_);
    server_->start();
    server_->setRedirectTarget(elsewhere.url());
    server_->setBehaviour(c.step, Behaviour::redirect, c.status);
    CDNOss oss = storage();
    const QString path = writeFile(QStringLiteral("r%1.bin").arg(c.size), patterned(c.size));

    EXPECT_THROW(base::runToCompletion(oss.uploadFile("k/r.bin", path), 60000), QiniuUploadError);
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the other host got " << elsewhere.requests().size();
    EXPECT_FALSE(elsewhere.storedObject("k/r.bin"));
    EXPECT_FALSE(server_->storedObject("k/r.bin"));
  }
}

// With no stored login the refresh is tried once, and when it brings nothing the upload answers
// false without sending. Once a refresh answer exists, it is saved once, used in the form and
// gives the success URL its host.
TEST_F(CDNOssTest, ExpiredTokenIsRefreshedFirstAndARefusedRefreshSendsNothing) {
  const QString path = writeFile("img.png", patterned(100));
  account_->token = cloud_test::tokenRecord("", 0);  // no stored login

  CDNOss oss = storage();
  EXPECT_FALSE(base::runToCompletion(oss.uploadFile("k/img.png", path)));
  EXPECT_EQ(account_->refreshCalls, 1);
  EXPECT_TRUE(server_->requests().isEmpty());

  account_->refreshAnswer =
      cloud_test::tokenRecord(token_, QDateTime::currentSecsSinceEpoch() + 3600, "https://fresh.example/");
  EXPECT_TRUE(base::runToCompletion(oss.uploadFile("k/img.png", path)));
  EXPECT_EQ(account_->refreshCalls, 2);
  EXPECT_EQ(account_->setCalls, 1);
  EXPECT_EQ(account_->token, *account_->refreshAnswer);
  EXPECT_EQ(server_->lastForm()[0].data, token_.toUtf8());
  EXPECT_TRUE(logged(kSuccessLog + " => https://fresh.example/k/img.png"));
}

TEST(QiniuUploadClientTest, HostSettingAndTokenBucket) {
  // A host without a scheme gets https and loses its trailing slash; an explicit http host is kept
  // as given.
  EXPECT_EQ(QiniuUploadClient(QStringLiteral("up.example.com/")).host(), "https://up.example.com");
  EXPECT_EQ(QiniuUploadClient(QStringLiteral("http://127.0.0.1:9")).host(), "http://127.0.0.1:9");
  EXPECT_EQ(QiniuUploadClient::bucketOfToken(fake_upload::makeUploadToken("pics")), "pics");
  // Tokens that are not in the expected form yield no bucket.
  EXPECT_FALSE(QiniuUploadClient::bucketOfToken("not-a-token"));
  EXPECT_FALSE(QiniuUploadClient::bucketOfToken("a:b:!!!"));
}

TEST_F(CDNOssTest, UnusableTokenOrMissingFileFailsBeforeSending) {
  const QString big = writeFile("big.bin", patterned(5 * kMiB));
  QiniuUploadClient client(server_->url());
  std::vector<cloud::QiniuUploadStatus> statuses;
  cloud::QiniuPutOptions options;
  options.key = "k";
  options.statusListener = [&statuses](cloud::QiniuUploadStatus s) { statuses.push_back(s); };
  // A 5 MiB file, above the form limit, with a token whose bucket cannot be read throws, and the
  // last status reported is error.
  EXPECT_THROW(base::runToCompletion(client.putFile(big, "no-policy", options)), QiniuUploadError);
  EXPECT_EQ(statuses.back(), cloud::QiniuUploadStatus::error);
  // A missing file also throws, and neither case reached the server.
  EXPECT_THROW(base::runToCompletion(client.putFile(dir_.filePath("missing"), token_, options)), QiniuUploadError);
  EXPECT_TRUE(server_->requests().isEmpty());
}

TEST_F(CDNOssTest, CancelEndsTheUploadWithTheCancelStatus) {
  // Parts stall, so the upload is still pending when the cancel arrives.
  server_->setBehaviour(Step::part, Behaviour::stall);
  const QString big = writeFile("big.bin", patterned(9 * kMiB));
  QiniuUploadClient client(server_->url());
  std::vector<cloud::QiniuUploadStatus> statuses;
  cloud::QiniuPutOptions options;
  options.key = "k";
  options.cancelToken = std::make_shared<netx_wrapper::NetXCancelToken>();
  options.statusListener = [&statuses](cloud::QiniuUploadStatus s) { statuses.push_back(s); };
  auto task = client.putFile(big, token_, options);
  // Waiting for init and one part places the cancel in the middle of the upload, not before it
  // starts.
  ASSERT_TRUE(server_->waitForRequests(2));  // init and a part
  options.cancelToken->cancel();
  try {
    base::runToCompletion(std::move(task));
    ADD_FAILURE() << "the upload was not cancelled";
  } catch (const QiniuUploadError& error) {
    EXPECT_EQ(error.kind(), QiniuUploadError::Kind::cancelled);
  }
  EXPECT_EQ(statuses.back(), cloud::QiniuUploadStatus::cancel);
}

}  // namespace
