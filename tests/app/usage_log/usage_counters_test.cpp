#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/usage_log/usage_log_fixture.h"

namespace {

storage_wrapper::SP& sp() { return services_factory::of<storage_wrapper::SP>(); }

std::optional<QString> storedCounters() { return sp().get<QString>(AliLog::kExtraParamsKey); }

QString param(const AliLog& log, const QString& key) {
  for (const auto& [name, value] : log.params()) {
    if (name == key) return value;
  }
  return "<absent>";
}

TEST_F(UsageLogTest, RealTimerConstantsAndTheTimerRuns) {
  EXPECT_EQ(AliLog::kTickIntervalMs, 1000);
  EXPECT_EQ(AliLog::kStoreAfterTicks, 30);
  auto log = makeLog();
  EXPECT_TRUE(log->isTicking());
}

TEST_F(UsageLogTest, FirstTickStartsTheCountAndOnlyThe31stTickStoresIt) {
  auto log = makeLog();
  EXPECT_EQ(param(*log, "dt"), "0");
  log->tick();
  EXPECT_EQ(log->extraParams()->firstStartTime, now);
  EXPECT_EQ(log->extraParams()->totalGameTime, 1);
  EXPECT_EQ(param(*log, "dt"), QString::number(now));
  EXPECT_EQ(param(*log, "lt"), "1");

  now += 100;  // the first second of use stays
  for (int i = 2; i <= 30; ++i) log->tick();
  EXPECT_FALSE(storedCounters());
  EXPECT_EQ(log->tickCount(), 30);

  log->tick();
  EXPECT_EQ(log->tickCount(), 0);
  EXPECT_EQ(param(*log, "lt"), "31");
  ASSERT_TRUE(base::processEventsUntil([] { return storedCounters().has_value(); }));
  EXPECT_EQ(*storedCounters(), QString(R"({"firstStartTime":%1,"totalGameTime":31})").arg(now - 100));

  for (int i = 0; i < 30; ++i) log->tick();
  EXPECT_EQ(Json::parse(storedCounters()->toStdString()).at("totalGameTime"), 31);
  log->tick();
  ASSERT_TRUE(
      base::processEventsUntil([] { return Json::parse(storedCounters()->toStdString()).at("totalGameTime") == 62; }));
}

TEST_F(UsageLogTest, CountersContinueFromTheStoredEntryAndSurviveADamagedOne) {
  struct Case {
    const char* name;
    QString stored;
    std::int64_t first;
    std::int64_t total;
  };
  const Case cases[] = {
      {"stored counters", R"({"firstStartTime":1600000000,"totalGameTime":77})", 1600000000, 77},
      {"null and absent keys", R"({"firstStartTime":null})", 0, 0},
      {"not JSON", "{oops", 0, 0},
      {"empty text", "", 0, 0},
      {"wrong types", R"({"firstStartTime":"1600000000","totalGameTime":1.5})", 0, 0},
      {"not an object", "[1,2]", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(sp().set(AliLog::kExtraParamsKey, c.stored));
    auto log = makeLog();
    EXPECT_EQ(param(*log, "dt"), QString::number(c.first));
    EXPECT_EQ(param(*log, "lt"), QString::number(c.total));
    log->tick();
    EXPECT_EQ(log->extraParams()->firstStartTime, c.first == 0 ? now : c.first);
    EXPECT_EQ(log->extraParams()->totalGameTime, c.total + 1);
  }
}

TEST_F(UsageLogTest, TheNextStartOfTheWindowReadsTheStoredCounters) {
  {
    auto log = makeLog();
    for (int i = 0; i < 31; ++i) log->tick();
    const storage_wrapper::PreferencesFile file(storage_wrapper::PreferencesFile::defaultPath());
    ASSERT_TRUE(
        base::processEventsUntil([&] { return file.read().entries.contains(AliLog::kExtraParamsKey.toStdString()); }));
  }
  reopenStore();
  auto log = makeLog();
  EXPECT_EQ(param(*log, "dt"), QString::number(now));
  EXPECT_EQ(param(*log, "lt"), "31");
}

TEST_F(UsageLogTest, ExtraParamsWriteBothKeysInOrder) {
  const AliLogExtraParamEntity entity{12, 34};
  EXPECT_EQ(entity.toJson(), R"({"firstStartTime":12,"totalGameTime":34})");
  EXPECT_EQ(AliLogExtraParamEntity::fromJson(entity.toMap()).totalGameTime, 34);
  EXPECT_THROW(AliLogExtraParamEntity::fromJson(Json{{"totalGameTime", "34"}}), std::invalid_argument);
}

}  // namespace
