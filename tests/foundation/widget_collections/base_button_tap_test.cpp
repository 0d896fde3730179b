#include <algorithm>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/base_button_tap.h"

using namespace widget_collections;

namespace {

// Places every tap at an exact distance from a fixed start.
class ValidHitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    log_wrapper::ConsoleStorage::shared().enabled = true;
    useFakeClock();
  }

  void useFakeClock() {
    base_button_tap::setClock([this] { return start.addMSecs(atMs); });
  }

  bool tapAt(qint64 ms) {
    atMs = ms;
    bool ran = false;
    base_button_tap::ValidHit([&] { ran = true; });
    return ran;
  }

  static int logged(log_wrapper::LogItemType type, const QString& text) {
    int count = 0;
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
      if (item.type == type && item.message == text) ++count;
    }
    return count;
  }

  base::WindowScope scope;
  const QDateTime start{QDate(2024, 5, 1), QTime(9, 30)};
  qint64 atMs = 0;
};

struct TapSequence {
  const char* name;
  std::vector<qint64> atMs;
  std::vector<bool> runs;
};

}  // namespace

TEST_F(ValidHitTest, DropsTapsWithinTheQuietTimeAfterAnAcceptedTap) {
  const std::vector<TapSequence> cases = {
      {"150 ms apart, then 250 ms after the first", {0, 150, 250}, {true, false, true}},
      {"exactly at the mark", {0, 200}, {true, false}},
      {"one millisecond after the mark", {0, 201}, {true, true}},
      {"each accepted tap restarts the quiet time", {0, 250, 400, 451}, {true, true, false, true}},
      {"clock set back within a second of the mark", {0, -800}, {true, false}},
      {"clock set back further than that", {0, -801}, {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base::WindowScope window;  // a fresh mark for each sequence
    log_wrapper::ConsoleStorage::shared().enabled = true;
    useFakeClock();
    std::vector<bool> runs;
    for (qint64 ms : c.atMs) runs.push_back(tapAt(ms));
    EXPECT_EQ(runs, c.runs);
    const auto drops = std::count(c.runs.begin(), c.runs.end(), false);
    EXPECT_EQ(logged(log_wrapper::LogItemType::debug, "无效时间"), drops);
  }
}

TEST_F(ValidHitTest, ADroppedTapLeavesTheMarkWhereItWas) {
  ASSERT_TRUE(tapAt(1000));
  const auto mark = base_button_tap::nextAcceptedTime();
  ASSERT_TRUE(mark.has_value());
  EXPECT_EQ(*mark, start.addMSecs(1200));
  ASSERT_FALSE(tapAt(1150));
  EXPECT_EQ(base_button_tap::nextAcceptedTime(), mark);
}

TEST_F(ValidHitTest, ACallbackErrorIsLoggedAndStillSetsTheMark) {
  atMs = 0;
  EXPECT_NO_THROW(base_button_tap::ValidHit([] { throw std::runtime_error("tap went wrong"); }));
  EXPECT_EQ(logged(log_wrapper::LogItemType::error, "tap went wrong"), 1);
  EXPECT_EQ(base_button_tap::nextAcceptedTime(), start.addMSecs(200));
  EXPECT_FALSE(tapAt(150));

  // A control without a callback still counts as a tap.
  atMs = 500;
  EXPECT_NO_THROW(base_button_tap::ValidHit(nullptr));
  EXPECT_FALSE(tapAt(650));
}

TEST_F(ValidHitTest, EachWindowHasItsOwnMark) {
  ASSERT_TRUE(tapAt(0));
  {
    base::WindowScope other(7);
    base_button_tap::setClock([this] { return start.addMSecs(atMs); });
    EXPECT_FALSE(base_button_tap::nextAcceptedTime().has_value());
    EXPECT_TRUE(tapAt(50));
    scope.makeCurrent();
    EXPECT_FALSE(tapAt(100));
    other.makeCurrent();
  }
}
