/*
 * Tests AdLogReporter as a native host drives it. FakeBridgeTransport delivers ad-log and
 * splash-result calls on the method channel, and HostPlatform's AdBridgeCaller hands them to the
 * reporter. The reporter publishes AdLogEvents, writes ZR-AD console lines, and accumulates prices
 * under HXAdValueCalculatorImpl's keys in the in-memory store, guided by the configuration
 * AdConfigManager reads from that store. Each fixture test opens a window scope, registers the
 * store, initialises the configuration and platform, then calls nativeCall and inspects events,
 * log lines or stored entries. Standalone cases cover configuration parsing, two-decimal rounding
 * and the default failure delay.
 */
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QDateTime>

#include "fake_bridge_transport.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/platform_wrapper/abs_platform.h"
#include "foundation/platform_wrapper/ad_config_manager.h"
#include "foundation/platform_wrapper/ad_key_value_store.h"
#include "foundation/platform_wrapper/ad_log_events.h"
#include "foundation/platform_wrapper/ad_log_reporter.h"
#include "foundation/platform_wrapper/hx_ad_value_calculator_impl.h"
#include "foundation/services_wrapper/services_factory.h"

using native_plugin::MethodReply;
using platform_wrapper::AdConfigManager;
using platform_wrapper::AdLogEvents;
using platform_wrapper::AdLogReporter;
using platform_wrapper::HXAdValueCalculatorImpl;
using platform_wrapper::PlatformMessenger;
using Event = std::pair<QString, QString>;

namespace {

// The window's key-value entries as the ad code sees them.
class MemoryStore : public platform_wrapper::AdKeyValueStore {
 public:
  // An absent key yields nullopt, so callers can tell a missing entry from one holding empty text.
  std::optional<QString> getText(const QString& key) override {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void setText(const QString& key, const QString& value) override { entries[key] = value; }
  // Public so tests can seed, damage and inspect entries directly.
  std::map<QString, QString> entries;
};

// What the application's bridge caller does with the ad callbacks.
class AdBridgeCaller : public platform_wrapper::AbsBridgeCaller {
 public:
  explicit AdBridgeCaller(AdLogReporter& reporter) : reporter_(reporter) {}
  // Returning true marks the method as handled; any other method name yields false.
  bool hasCaller(const QString& method, const QString& data) override {
    if (method == QLatin1String("showADSplashViewLogCallback")) {
      reporter_.showADSplashViewLogCallback(data);
      return true;
    }
    if (method == QLatin1String("showADSplashViewCallback")) {
      reporter_.showADSplashViewCallback(data);
      return true;
    }
    return false;
  }

 private:
  // A reference: the fixture declares the reporter before the platform, so the reporter outlives
  // every caller that points at it.
  AdLogReporter& reporter_;
};

class HostPlatform : public platform_wrapper::AbsPlatform {
 public:
  HostPlatform(std::shared_ptr<FakeBridgeTransport> transport, AdLogReporter& reporter)
      : AbsPlatform(std::move(transport), platform_wrapper::HostOs::android), reporter_(reporter) {}
  platform_wrapper::Platforms currentPlatform() override { return platform_wrapper::Platforms::hxAndroid; }
  // Each call makes a new caller, and all of them are bound to the same reporter.
  std::shared_ptr<platform_wrapper::AbsBridgeCaller> createBridgeCaller() override {
    return std::make_shared<AdBridgeCaller>(reporter_);
  }

 private:
  AdLogReporter& reporter_;
};

// For example, adRecord("clickad", 1.5) yields data whose tag, vendor, posId and slot become the
// adg-, pid-, adid- and slotid- fields of the event text, and whose BANNER type prints lowercased
// as adtype-banner.
Json adRecord(const char* event, Json price, const char* adType = "BANNER") {
  Json data = {{"price", price}, {"adTag", "tag1"}, {"adType", adType}, {"adVendor", "vendor1"},
               {"event", event}, {"posId", "pos1"}, {"slot", "slot1"}};
  return {{"code", "0"}, {"data", data}, {"msg", ""}, {"urlEncoder", false}};
}

// One window with a native host that shows ads. The failure report waits 20 ms instead of 10 s.
class AdReportingTest : public ::testing::Test {
 protected:
  // Passed to the reporter as its failure delay, so the splash tests wait milliseconds instead of
  // the default.
  static constexpr int kDelayMs = 20;

  AdReportingTest() {
    // The store is registered before the configuration and platform are initialised, so both work
    // against this test's entries.
    services_factory::registerInstance<platform_wrapper::AdKeyValueStore>(store);
    AdConfigManager::instance().init(platform_wrapper::AdValueCalculatorImpl::HX);
    platform.init();
    log_wrapper::ConsoleStorage::shared().enabled = true;
  }

  void configure(const Json& config) {
    // Stored as dumped JSON text under the key AdConfigManager reads.
    store->entries[AdConfigManager::kServerAdConfigKey] = QString::fromStdString(config.dump());
  }

  MethodReply nativeCall(const char* method, const Json& record) {
    // The call goes through the transport the way the native side sends it; the one-millisecond
    // delay lets queued deliveries run before the test asserts.
    const MethodReply reply = transport->call(PlatformMessenger::kMethodChannelName, method, record.dump());
    base::runToCompletion(base::delay(1));  // let the bus deliver
    return reply;
  }
  MethodReply showAd(const Json& record) { return nativeCall("showADSplashViewLogCallback", record); }
  MethodReply showAd(const char* event, Json price) { return showAd(adRecord(event, std::move(price))); }

  QStringList logsContaining(const QString& part) const {
    QStringList out;
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs())
      if (item.message.contains(part)) out << item.message;
    return out;
  }
  std::vector<Event> valueEvents() const {
    std::vector<Event> out;
    for (const auto& e : events)
      if (e.first == QLatin1String("submit_task_ad_value")) out.push_back(e);
    return out;
  }
  // An absent key reads as empty text, so an expected "" means the total was never written.
  QString stored(const char* key) const { return store->entries.count(key) ? store->entries.at(key) : QString(); }

  base::WindowScope scope;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  // Constructed before the transport and platform and destroyed after them, keeping the platform's
  // reference valid.
  AdLogReporter reporter{kDelayMs};
  std::shared_ptr<FakeBridgeTransport> transport = std::make_shared<FakeBridgeTransport>();
  HostPlatform platform{transport, reporter};
  std::vector<Event> events;
  // Declared last, so the subscription starts after everything else exists; it records every
  // AdLogEvents in arrival order.
  event_wrapper::Subscription subscription =
      event_wrapper::registerGlobalEvent<AdLogEvents>([this](const AdLogEvents& e) {
        events.push_back({e.event, e.text});
      });
};

}  // namespace

TEST_F(AdReportingTest, AClickIsReportedWithoutValueItems) {
  Json record = adRecord("clickad", 1.5);
  // platformId prints as posid-, while posId prints as adid-. A click carries no adv- or val-
  // fields and adds nothing to any total.
  record["data"]["platformId"] = "plat9";
  EXPECT_EQ(showAd(record).kind, MethodReply::Kind::success);
  EXPECT_EQ(
      events,
      (std::vector<Event>{{"clickad", "adg-tag1 pid-vendor1 adtype-banner adid-pos1 posid-plat9 slotid-slot1 "}}));
  EXPECT_EQ(store->entries.count(HXAdValueCalculatorImpl::kGlobalTotalPriceKey), 0u);
}

TEST_F(AdReportingTest, MissingTextsPrintNullAndAMessageEndsTheLine) {
  // Missing texts print as null, an empty platformId drops the posid- field, and error- and msg-
  // close the line with no trailing space.
  Json record = {{"code", "500"},
                 {"msg", "no fill"},
                 {"data", {{"event", "clickad"}, {"adType", "NATIVE_EXPRESS"}, {"platformId", ""}}}};
  showAd(record);
  EXPECT_EQ(
      events,
      (std::vector<Event>{{"clickad", "adg-null pid-null adtype-null adid-null slotid-null error-500 msg-no fill"}}));

  // No data, or an event of another kind: nothing to report.
  showAd(Json{{"code", "0"}, {"msg", ""}});
  // loadad is not a reported event, so the count stays at the single click.
  showAd(adRecord("loadad", 1));
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(AdReportingTest, AShownAdWithoutConfigurationAccumulatesNothing) {
  // Without configuration the price is still printed as adv-1.5, but val, dval and tval stay 0.0
  // and the global total is never written.
  showAd("showadsuc", 1.5);
  EXPECT_EQ(logsContaining("广告配置为空"), QStringList{"ZR-AD =>  广告配置为空，不累计价格 price 1.5"});
  EXPECT_EQ(events,
            (std::vector<Event>{{"showadsuc",
                                 "adg-tag1 pid-vendor1 adtype-banner adid-pos1 adv-1.5 val-0.0 dval-0.0 tval-0.0 "
                                 "slotid-slot1 "}}));
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kGlobalTotalPriceKey), "");

  // With configuration, a missing or zero price is not accumulated either and prints as 0.
  configure(Json::object());
  // A missing price prints as adv-0, in integer form, unlike the adv-1.5 above.
  showAd(Json{{"data", {{"event", "showadsuc"}}}});
  EXPECT_TRUE(events.back().second.contains("adv-0 val-0.0")) << events.back().second.toStdString();
  EXPECT_TRUE(logsContaining("price 0").size() == 1);
}

TEST_F(AdReportingTest, TheTargetEventFiresAtTheDefaultOfTenAndStartsAgain) {
  configure({{"e_val", 0}});  // not above 0: the default 10 applies
  // With a target of 10, prices 4 + 4 = 8 stay below it and the third brings the total to 12,
  // which fires one event carrying 12.0.
  showAd("showadsuc", 4);
  showAd("showadsuc", 4);
  EXPECT_TRUE(valueEvents().empty());
  showAd("showadsuc", 4);
  EXPECT_EQ(valueEvents(),
            (std::vector<Event>{{"submit_task_ad_value",
                                 "event-ad_value event_val-12.0 daily_event_val-12.0 e_val-12.0 e_t-single "}}));
  // Firing resets the target total to 0, while the global total keeps 12.0.
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kTargetTotalPriceKey), "0");
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kGlobalTotalPriceKey), "12.0");
  EXPECT_EQ(
      logsContaining("目标广告价格估算"),
      QStringList{"ZR-AD =>  目标广告价格估算 => 本次新增价格：4.0 ， 单次累计总价：12.0 ， 总价格：12.0 ， "
                  "是否上报：true ， 上报目标档位：eVal = 10上报事件：[{\"event\":\"ad_value\",\"event_val\":12.0,"
                  "\"daily_event_val\":12.0,\"e_val\":12.0,\"e_t\":\"single\"}]"});
  // The value event goes out before the line of the ad that caused it.
  EXPECT_EQ(events.back().first, "showadsuc");
  EXPECT_TRUE(events.back().second.contains("adv-4.0 val-12.0 dval-12.0 tval-12.0 "));

  // The fourth ad restarts the target total at 4.0 and fires nothing.
  showAd("showadsuc", 4);
  EXPECT_EQ(valueEvents().size(), 1u);
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kTargetTotalPriceKey), "4.0");
}

TEST_F(AdReportingTest, SingleGearsFireOnceUntilTheThresholdsChange) {
  // The first price of 2 passes gear 1 but not gear 3. e_val 1000 keeps the target event silent,
  // so only the e_t-total single event fires.
  configure({{"sv", {1, 3}}, {"e_val", 1000}});
  showAd("showadsuc", 2);
  const Event total{"submit_task_ad_value", "event-ad_value event_val-2.0 daily_event_val-2.0 e_t-total "};
  EXPECT_EQ(valueEvents(), std::vector<Event>{total});
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kSingleGearsKey),
            R"([{"threshold":1,"submitted":true},{"threshold":3,"submitted":false}])");
  EXPECT_EQ(logsContaining("单次广告价格估算").last(),
            "ZR-AD =>  单次广告价格估算 => 本次新增价格：2.0 ， 单次累计总价：2.0 ， 总价格：2.0 ， 是否上报：true ， "
            "上报档位：[1] ， 上报事件：[{\"event\":\"ad_value\",\"event_val\":2.0,\"daily_event_val\":2.0,\"e_t\":"
            "\"total\"}]");

  showAd("showadsuc", 2);  // 4 reaches 3
  showAd("showadsuc", 2);  // nothing left to reach
  EXPECT_EQ(valueEvents().size(), 2u);
  EXPECT_EQ(logsContaining("单次广告价格估算").last(),
            "ZR-AD =>  单次广告价格估算 => 本次新增价格：2.0 ， 单次累计总价：6.0 ， 总价格：6.0 ， 是否上报：false ， "
            "上报事件：[]");
  EXPECT_EQ(logsContaining("获取【每日价格】价格档位数组为空").size(), 1u);  // reached only when no single gear fired

  // A new window reads the changed configuration: the single gears start afresh and both reachable ones fire.
  events.clear();
  {
    // A fresh scope needs the store, configuration, subscription and reporter set up again. The
    // gear list changed to 1, 3 and 100, so the stored gears restart; the single total 6.0 + 2 =
    // 8.0 passes 1 and 3 but not 100.
    base::WindowScope next;
    services_factory::registerInstance<platform_wrapper::AdKeyValueStore>(store);
    AdConfigManager::instance().init(platform_wrapper::AdValueCalculatorImpl::HX);
    auto sub = event_wrapper::registerGlobalEvent<AdLogEvents>([this](const AdLogEvents& e) {
      events.push_back({e.event, e.text});
    });
    configure({{"sv", {1, 3, 100}}, {"e_val", 1000}});
    AdLogReporter nextReporter(kDelayMs);
    nextReporter.showADSplashViewLogCallback(QString::fromStdString(adRecord("showadsuc", 2).dump()));
    base::runToCompletion(base::delay(1));
    EXPECT_EQ(valueEvents().size(), 2u);
    EXPECT_EQ(valueEvents()[0].second, "event-ad_value event_val-8.0 daily_event_val-8.0 e_t-total ");
  }
}

TEST_F(AdReportingTest, DailyGearsFireAgainOnceTheDailyWindowHasPassed) {
  // No sv is set, so single-gear reporting is off, which the log states. The first price of 3
  // passes the daily gear of 2.5 within a 3600-second window.
  configure({{"sv_daily", {2.5}}, {"sv_t", 3600}, {"e_val", 1000}});
  showAd("showadsuc", 3);
  const Event daily{"submit_task_ad_value", "event-ad_value event_val-3.0 daily_event_val-3.0 "};
  EXPECT_EQ(valueEvents(), std::vector<Event>{daily});
  EXPECT_EQ(logsContaining("sv 参数为空，不开启单次广告价格档位上报").size(), 1u);
  // The first ad ever starts a window.
  ASSERT_EQ(logsContaining("超出时间范围").size(), 1u);
  EXPECT_TRUE(logsContaining("超出时间范围")[0].startsWith(
      "ZR-AD =>  每日广告价格估算 => 超出时间范围，重置每日历史估算记录。每日时间范围 : 3600.0秒 , 上次起始时间 : "));
  // The shift below subtracts 3601 * 1000, so the stored start counts milliseconds; moving it back
  // 3601 s exceeds the 3600 s window.
  const qint64 start = stored(HXAdValueCalculatorImpl::kDailyStartTimeKey).toLongLong();
  EXPECT_GT(start, 0);

  showAd("showadsuc", 3);  // same window: the gear already fired
  EXPECT_EQ(valueEvents().size(), 1u);
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kDailyTotalPriceKey), "6.0");

  // Move the window's start back by more than its length.
  store->entries[HXAdValueCalculatorImpl::kDailyStartTimeKey] = QString::number(start - 3601 * 1000);
  // The expired window resets the daily total to 3.0 and the gear fires again, while event_val
  // carries the global total of 3 + 3 + 3 = 9.0.
  showAd("showadsuc", 3);
  ASSERT_EQ(valueEvents().size(), 2u);
  EXPECT_EQ(valueEvents()[1].second, "event-ad_value event_val-9.0 daily_event_val-3.0 ");
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kDailyTotalPriceKey), "3.0");
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kDailyGearsKey), R"([{"threshold":2.5,"submitted":true}])");
}

TEST_F(AdReportingTest, AFailureIsReportedOnlyAfterAFailedSplashResult) {
  Json failure = adRecord("showadfail", 1);
  failure["msg"] = "timeout";
  failure["code"] = "-1";
  // The failure is kept on the reporter and not published yet.
  showAd(failure);
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(reporter.lastFailure());

  // A result with code "1" does not release the kept failure, even after three failure delays.
  nativeCall("showADSplashViewCallback", {{"code", "1"}, {"data", nullptr}, {"msg", ""}});
  base::runToCompletion(base::delay(kDelayMs * 3));
  EXPECT_TRUE(events.empty());

  const Json closed = {{"code", "0"}, {"data", nullptr}, {"msg", "closed"}};
  transport->call(PlatformMessenger::kMethodChannelName, "showADSplashViewCallback", closed.dump());
  EXPECT_TRUE(events.empty());  // later, never inside the call
  ASSERT_TRUE(base::processEventsUntil([&] { return !events.empty(); }));
  // The failure line has no price fields, and code "-1" prints as error--1.
  EXPECT_EQ(events,
            (std::vector<Event>{
                {"showadfail", "adg-tag1 pid-vendor1 adtype-banner adid-pos1 slotid-slot1 error--1 msg-timeout"}}));
}

TEST_F(AdReportingTest, AFailedSplashResultWithoutAKeptFailureReportsNothing) {
  // With no kept failure, even a result with code 0 publishes nothing.
  nativeCall("showADSplashViewCallback", {{"code", 0}});
  base::runToCompletion(base::delay(kDelayMs * 3));
  EXPECT_TRUE(events.empty());
}

TEST_F(AdReportingTest, UnreadableRecordsFailTheirCallAndChangeNothing) {
  configure({{"sv", {1}}});
  // The four cases are text that is not JSON, a top-level array, data that is a string, and a
  // price given as a string; each must produce an error reply.
  const std::vector<std::string> bad = {
      "not json",
      "[1,2]",
      R"({"data":"text"})",
      R"({"data":{"event":"showadsuc","price":"1.5"}})",
  };
  for (const auto& text : bad) {
    const MethodReply reply = transport->call(PlatformMessenger::kMethodChannelName, "showADSplashViewLogCallback",
                                              native_plugin::ChannelValue(text));
    EXPECT_EQ(reply.kind, MethodReply::Kind::error) << text;
  }
  // A corrupted stored total fails that one call and is left for inspection, not overwritten.
  store->entries[HXAdValueCalculatorImpl::kTargetTotalPriceKey] = "garbage";
  EXPECT_EQ(showAd("showadsuc", 1).kind, MethodReply::Kind::error);
  EXPECT_EQ(stored(HXAdValueCalculatorImpl::kTargetTotalPriceKey), "garbage");
  EXPECT_TRUE(events.empty());
}

TEST_F(AdReportingTest, ADamagedLaterTotalLeavesEveryTotalAsItWas) {
  // A gear of 100 is never reached, so only the totals are at stake; the loop damages each total
  // after the target total in turn.
  configure({{"sv", {100}}});
  const char* const totals[] = {
      HXAdValueCalculatorImpl::kTargetTotalPriceKey, HXAdValueCalculatorImpl::kGlobalTotalPriceKey,
      HXAdValueCalculatorImpl::kSingleTotalPriceKey, HXAdValueCalculatorImpl::kDailyTotalPriceKey};
  for (const char* damaged :
       {HXAdValueCalculatorImpl::kGlobalTotalPriceKey, HXAdValueCalculatorImpl::kSingleTotalPriceKey,
        HXAdValueCalculatorImpl::kDailyTotalPriceKey}) {
    SCOPED_TRACE(damaged);
    // Every total is reset to 2 at the start of each round, so each damaged key is checked on its
    // own.
    for (const char* total : totals) store->entries[total] = "2";
    store->entries[damaged] = "garbage";

    EXPECT_EQ(showAd("showadsuc", 1).kind, MethodReply::Kind::error);

    // The call fails as a whole: even totals read before the damaged one keep their value of 2.
    for (const char* total : totals)
      EXPECT_EQ(stored(total), std::string_view(total) == damaged ? "garbage" : "2") << total;
  }
  EXPECT_TRUE(events.empty());
}

TEST(AdConfigManagerTest, AbsentEmptyAndNonPositiveEntriesCountAsAbsent) {
  base::WindowScope scope;
  auto store = std::make_shared<MemoryStore>();
  services_factory::registerInstance<platform_wrapper::AdKeyValueStore>(store);
  // Every listed setting is reported as absent here, while the configuration object itself is
  // present.
  store->entries[AdConfigManager::kServerAdConfigKey] = R"({"sv":[],"sv_daily":[1,"2"],"sv_t":-5,"e_val":2.5})";
  auto& config = AdConfigManager::instance();
  EXPECT_TRUE(config.getAdConfig());
  EXPECT_FALSE(config.getSv());
  EXPECT_FALSE(config.getSvDaily());
  EXPECT_FALSE(config.getSvT());
  EXPECT_FALSE(config.getEVal());

  // Read once per window: a later change of the entry is not seen.
  store->entries[AdConfigManager::kServerAdConfigKey] = R"({"sv":[5],"sv_t":60,"e_val":20})";
  // Still absent: within one window the configuration keeps what it read first.
  EXPECT_FALSE(config.getSv());

  base::WindowScope next;
  services_factory::registerInstance<platform_wrapper::AdKeyValueStore>(store);
  // In the new window the instance reads the changed entry, so sv, sv_t and e_val are now present.
  auto& fresh = AdConfigManager::instance();
  EXPECT_EQ(fresh.getSv(), Json({5}));
  EXPECT_EQ(fresh.getSvT(), 60);
  EXPECT_EQ(fresh.getEVal(), 20);
}

TEST(AdNumbersTest, PricesRoundToTwoDecimalsHalfAwayFromZero) {
  // Halves round away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
  const std::vector<std::pair<double, double>> cases = {
      {0.125, 0.13}, {0.375, 0.38}, {-0.125, -0.13}, {2.675, 2.67},  // 2.675 is stored just below the half
      {1.234, 1.23}, {3, 3},        {1e-9, 0},       {1234.5678, 1234.57},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform_wrapper::roundTwoDecimals(in), out) << in;
}

TEST(AdLogReporterTest, TheFailureReportWaitsTenSecondsByDefault) {
  // The default constructor waits 10000 ms, unlike the fixture's kDelayMs of 20.
  EXPECT_EQ(AdLogReporter().failureReportDelayMs(), 10000);
}
