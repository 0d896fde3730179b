/*
 * Tests the store that keeps the crop guide step in global_data.json. It reads the file once at
 * first use, treats text it cannot parse as no file, and writes each raise straight through to the
 * file. Raises from two windows sharing the file are merged, so neither window doubles the step
 * nor moves it back. Each raise runs to completion before the next window is made current.
 */
#include <gtest/gtest.h>

#include "app/manager/global_data_manager.h"
#include "tests/app/manager/store_fixture.h"

namespace {

using GlobalDataTest = StoreTest;

TEST_F(GlobalDataTest, MissingFileStartsTheGuideAtZeroAndARaiseWritesIt) {
  auto& store = GlobalDataManager::instance();
  EXPECT_EQ(store.data.crop_user_guide, 0);
  // With no file, the default state serializes as a single key.
  EXPECT_EQ(store.toJson().dump(), R"({"crop_user_guide":0})");
  ASSERT_TRUE(run(store.raiseCropUserGuide(2)));
  EXPECT_EQ(readBytes("global_data.json"), R"({"crop_user_guide":2})");
  EXPECT_EQ(store.data.crop_user_guide, 2);
}

TEST_F(GlobalDataTest, ReadsOnceAtFirstUseTolerantly) {
  // The step is stored as text here, and the read still takes it as the number 3.
  writeBytes("global_data.json", R"({"crop_user_guide": "3"})");
  EXPECT_EQ(GlobalDataManager::instance().data.crop_user_guide, 3);
  writeBytes("global_data.json", R"({"crop_user_guide": 9})");
  // The file changed, but the store answers the value from its first read.
  EXPECT_EQ(GlobalDataManager::instance().data.crop_user_guide, 3);
}

TEST_F(GlobalDataTest, TwoWindowsNeitherDoubleNorUndoTheGuide) {
  auto& mine = GlobalDataManager::instance();
  otherWindow().makeCurrent();
  auto& theirs = GlobalDataManager::instance();

  // Both windows finish the first step from 0: the guide stands at 1, not 2.
  ASSERT_TRUE(run(theirs.raiseCropUserGuide(1)));
  mainWindow().makeCurrent();
  ASSERT_TRUE(run(mine.raiseCropUserGuide(1)));
  // Both windows saw 0 and raised by 1. The file ends at 1, not 2, because the second write does
  // not add to the first.
  EXPECT_EQ(readJson("global_data.json")["crop_user_guide"], 1);

  // A window further on is never moved back by one that saw an older step.
  otherWindow().makeCurrent();
  ASSERT_TRUE(run(theirs.raiseCropUserGuide(2)));
  mainWindow().makeCurrent();
  ASSERT_TRUE(run(mine.raiseCropUserGuide(1)));
  // The other window had seen 1 and raised by 2, giving 3. This window's raise of 1 from its own 1
  // gives only 2, and the file keeps 3.
  EXPECT_EQ(readJson("global_data.json")["crop_user_guide"], 3);
  EXPECT_EQ(mine.data.crop_user_guide, 3);
}

TEST_F(GlobalDataTest, UnreadableFileCountsAsMissingAndIsMovedAsideByTheNextWrite) {
  writeBytes("global_data.json", "crop_user_guide=4");
  auto& store = GlobalDataManager::instance();
  EXPECT_EQ(store.data.crop_user_guide, 0);
  ASSERT_TRUE(run(store.raiseCropUserGuide(1)));
  EXPECT_EQ(readJson("global_data.json")["crop_user_guide"], 1);
  // Exactly one moved-aside copy is expected, holding the unreadable bytes unchanged.
  const QStringList aside = QDir(usrPath()).entryList({"global_data.json.damaged-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(aside.first()), "crop_user_guide=4");
}

}  // namespace
