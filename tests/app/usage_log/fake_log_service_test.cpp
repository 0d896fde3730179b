#include "app/net/net_x.h"
#include "tests/app/usage_log/usage_log_fixture.h"

namespace {

// The stand-in turns away what the real endpoint refuses, so the log's own requests are checked
// against the same limits.
class FakeLogServiceTest : public UsageLogTest {
 protected:
  int getStatus(const QString& pathAndQuery) {
    auto request = std::make_shared<GetRequest>();
    request->_url = logService.baseUrl() + pathAndQuery;
    request->isLogResponse = false;
    return run(NetX::send<Json>(request, NetXSendOptions{false})).code.value_or(-1);
  }
};

TEST_F(FakeLogServiceTest, RejectsOversizedAndUnversionedRequests) {
  struct Case {
    const char* name;
    QString pathAndQuery;
  };
  const Case cases[] = {
      {"no APIVersion", "/logstores/log/track?e=a&ev=b"},
      {"other APIVersion", "/logstores/log/track?APIVersion=0.5.0&e=a"},
      {"over 16 KB", "/logstores/log/track?APIVersion=0.6.0&e=a&ev=" + QString(16 * 1024, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int rejectedBefore = logService.rejections().size();
    EXPECT_EQ(getStatus(c.pathAndQuery), NetX::kServerErrorCode);
    EXPECT_EQ(logService.rejections().size(), rejectedBefore + 1);
  }
  EXPECT_TRUE(logService.events().isEmpty());

  EXPECT_EQ(getStatus("/logstores/other/track?APIVersion=0.6.0&e=a&ev=b%26c+d"), 200);
  ASSERT_EQ(logService.events().size(), 1);
  EXPECT_EQ(logService.events().first().logstore, "other");
  EXPECT_EQ(logService.events().first().value("ev"), "b&c d");
}

TEST_F(FakeLogServiceTest, OversizedValueIsCutSoTheEventStillArrives) {
  auto log = makeLog();
  struct Case {
    const char* name;
    QString ev;
  };
  // 2000 CJK characters are 18 000 bytes once encoded; the emoji check that a cut never splits a
  // surrogate pair.
  const Case cases[] = {
      {"CJK", QString(2000, QChar(0x732B))},
      {"emoji", QString::fromUtf8("\xF0\x9F\x90\xB1").repeated(1500)},
      {"ASCII with delimiters", QString("a&b=").repeated(3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = logService.events().size();
    const QString url = log->eventUrl("use_prompt", c.ev);
    EXPECT_LE(url.toUtf8().size(), AliLog::kMaxUrlBytes);
    log->Send("use_prompt", c.ev);
    ASSERT_TRUE(logService.waitForEvents(before + 1));
    const QString arrived = logService.events().last().value("ev");
    EXPECT_FALSE(arrived.isEmpty());
    EXPECT_LT(arrived.size(), c.ev.size());
    EXPECT_TRUE(c.ev.startsWith(arrived));
    EXPECT_FALSE(arrived.back().isHighSurrogate());
  }
  EXPECT_TRUE(logService.rejections().isEmpty());

  const int before = logService.events().size();
  const QString fits(1000, QChar(0x732B));
  log->Send("use_prompt", fits);
  ASSERT_TRUE(logService.waitForEvents(before + 1));
  EXPECT_EQ(logService.events().last().value("ev"), fits);
}

}  // namespace
