#include "app/manager/store_usage_log.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/console_storage.h"
#include "tests/app/usage_log/usage_log_fixture.h"

namespace {
using fake_log_service::Behaviour;
using fake_log_service::TrackedEvent;

TEST_F(UsageLogTest, EventCarriesEveryParameterInItsPlaceOnTheLogStore) {
  storeUser("u-1", 1700000000);
  auto log = makeLog();
  const TrackedEvent event = sendAndReceive(*log, "select", "text_to_pic");

  EXPECT_EQ(event.logstore, "log");
  EXPECT_EQ(event.keys(), kParamOrder);
  const QList<QPair<QString, QString>> expected = {{"APIVersion", "0.6.0"},
                                                   {"uid", "u-1"},
                                                   {"ct", "1700000000"},
                                                   {"dt", "0"},
                                                   {"lt", "0"},
                                                   {"wxscene", "windows"},
                                                   {"v", "0.3.0"},
                                                   {"country", "CN"},
                                                   {"did", "00330-80000-00000-AA123"},
                                                   {"useragent", "win10|2009"},
                                                   {"gameid", "ps_lumetra"},
                                                   {"e", "select"},
                                                   {"ev", "text_to_pic"}};
  EXPECT_EQ(event.fields, expected);
}

TEST_F(UsageLogTest, DeviceParametersFollowTheSystem) {
  struct Case {
    OsKind os;
    QString wxscene;
    QString did;
    QString useragent;
  };
  const Case cases[] = {
      {OsKind::windows, "windows", "00330-80000-00000-AA123", "win10|2009"},
      {OsKind::mac, "mac", "0", "mac|MacBookPro18,1|23.1.0"},
      {OsKind::linux, "mac", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.useragent.toStdString());
    auto log = makeLog(c.os);
    const TrackedEvent event = sendAndReceive(*log, "app_entry");
    EXPECT_EQ(event.value("wxscene"), c.wxscene);
    EXPECT_EQ(event.value("did"), c.did);
    EXPECT_EQ(event.value("useragent"), c.useragent);
    EXPECT_EQ(event.keys(), kParamOrder);
  }
}

TEST_F(UsageLogTest, SavedUserReplacesUidAndCreateTimeInTheirOldPlaces) {
  auto log = makeLog();
  TrackedEvent event = sendAndReceive(*log, "app_entry");
  EXPECT_EQ(event.value("uid"), "0");
  EXPECT_EQ(event.value("ct"), "0");

  storeUser("u-42", 1690000000);
  ASSERT_TRUE(base::processEventsUntil([&] { return log->params().value(0).second == "u-42"; }));
  event = sendAndReceive(*log, "auth", "suc");
  EXPECT_EQ(event.keys(), kParamOrder);
  EXPECT_EQ(event.fields.value(1), qMakePair(QString("uid"), QString("u-42")));
  EXPECT_EQ(event.fields.value(2), qMakePair(QString("ct"), QString("1690000000")));
}

TEST_F(UsageLogTest, EmptyEventSendsNothingAndMissingValueEndsWithAnEmptyEv) {
  auto log = makeLog();
  EXPECT_TRUE(log->eventUrl("app_entry", QString()).endsWith("&e=app_entry&ev="));
  log->Send(QString(), "ignored");
  const TrackedEvent event = sendAndReceive(*log, "app_entry");
  EXPECT_EQ(logService.http().requests().size(), 1);
  EXPECT_EQ(event.keys().constLast(), "ev");
  EXPECT_EQ(event.value("ev"), "");
}

TEST_F(UsageLogTest, ValuesWithQueryDelimitersArriveIntact) {
  storeUser("u&1=2", 5);
  auto log = makeLog();
  const QStringList values = {"fail-a&b=c", "50% off", "a+b c", "#anchor", "猫 & 狗", "x%26y", "line\nbreak"};
  for (const QString& value : values) {
    const TrackedEvent event = sendAndReceive(*log, "use_prompt", value);
    EXPECT_EQ(event.value("ev"), value);
    EXPECT_EQ(event.value("uid"), "u&1=2");
    EXPECT_EQ(event.keys(), kParamOrder) << value.toStdString();
  }
  const TrackedEvent named = sendAndReceive(*log, "share&code=1", "x");
  EXPECT_EQ(named.value("e"), "share&code=1");
}

TEST_F(UsageLogTest, AdLogEventsAreSentUnlessNamedEmpty) {
  auto log = makeLog();
  event_wrapper::sendEvent(platform_wrapper::AdLogEvents(QString(), "dropped"));
  event_wrapper::sendEvent(platform_wrapper::AdLogEvents("ad_show", "banner"));
  ASSERT_TRUE(logService.waitForEvents(1));
  const TrackedEvent event = sendAndReceive(*log, "after");
  ASSERT_EQ(logService.events().size(), 2);
  EXPECT_EQ(logService.events().first().value("e"), "ad_show");
  EXPECT_EQ(logService.events().first().value("ev"), "banner");
  EXPECT_EQ(event.value("e"), "after");
}

TEST_F(UsageLogTest, StoresReportThroughTheLogWhileItLives) {
  auto log = makeLog();
  StoreUsageLog::setSender(aliLogSender(log));
  StoreUsageLog::send("del_pic", "success");
  ASSERT_TRUE(logService.waitForEvents(1));
  EXPECT_EQ(logService.events().last().value("e"), "del_pic");
  EXPECT_EQ(logService.events().last().value("ev"), "success");

  log.reset();
  StoreUsageLog::send("del_pic", "late");  // the log is gone: dropped, no crash
}

TEST_F(UsageLogTest, FailedOrRefusedTrackingIsIgnored) {
  auto log = makeLog();
  for (Behaviour behaviour : {Behaviour::wrong, Behaviour::refuse}) {
    logService.setBehaviour(behaviour);
    const int before = logService.http().requests().size();
    log->Send("generate", "fail");
    ASSERT_TRUE(logService.http().waitForRequests(before + 1));
  }
  logService.setBehaviour(Behaviour::right);
  const TrackedEvent event = sendAndReceive(*log, "generate", "success msg-repaint");
  EXPECT_EQ(event.value("ev"), "success msg-repaint");
}

TEST_F(UsageLogTest, ItsOwnLogLineNamesTheEventButNeverTheToken) {
  storeUser("u-7", 7);
  auto log = makeLog();
  sendAndReceive(*log, "insert", "click");
  bool found = false;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    EXPECT_FALSE(item.message.contains("secret-token"));
    if (item.message.startsWith("阿里日志：") && item.message.contains("e=insert&ev=click")) found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(UsageLogTest, TrackingBaseIsTheBuildsLogHostOverHttps) {
  BuildConfig::mutableForTests().applyOverrides(Json{{"aliLogHost", "proj.cn-test.log.example.com"}});
  auto log = makeLog();
  EXPECT_TRUE(log->eventUrl("a", "b").startsWith(
      "https://proj.cn-test.log.example.com/logstores/log/track?APIVersion=0.6.0&uid=0&ct=0&dt=0&lt=0&"));
  // Fixed at its first use.
  logService.pointBuildConfigHere();
  EXPECT_TRUE(log->eventUrl("a", "b").startsWith("https://proj.cn-test.log.example.com/"));
}

}  // namespace
