/*
 * Tests the hotkey table store and its entities. The tests cover defaults written on first start,
 * replacement of empty or damaged tables, keeping a valid stored table, add() and its merge across
 * windows, what clone() shares, and strict entry parsing that throws RecordReadError.
 * kDefaultTable is the exact text the defaults must be written as, so key order and compact
 * formatting are checked too.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/entity/strict_json.h"
#include "app/manager/hotkey_setting_manager.h"
#include "tests/app/manager/store_fixture.h"

namespace {

using HotkeySettingTest = StoreTest;

// Twelve entries, compared byte for byte with the file. The last three have no keys and are
// disabled.
const char* const kDefaultTable = R"({"list":[)"
                                  R"({"action":"k1","name":"快捷键设置","hotkeys":["F4"],"enable":true},)"
                                  R"({"action":"k2","name":"提示生成器","hotkeys":["F3"],"enable":true},)"
                                  R"({"action":"k3","name":"文生图","hotkeys":["Shift","1"],"enable":true},)"
                                  R"({"action":"k4","name":"生成相似图","hotkeys":["Shift","2"],"enable":true},)"
                                  R"({"action":"k5","name":"局部重绘","hotkeys":["Shift","3"],"enable":true},)"
                                  R"({"action":"k6","name":"线稿上色","hotkeys":["Shift","4"],"enable":true},)"
                                  R"({"action":"k7","name":"无损放大","hotkeys":["Shift","5"],"enable":true},)"
                                  R"({"action":"k8","name":"扩图","hotkeys":["Shift","Q"],"enable":true},)"
                                  R"({"action":"k9","name":"艺术融合","hotkeys":["Shift","W"],"enable":true},)"
                                  R"({"action":"k10","name":"引擎列表","hotkeys":[],"enable":false},)"
                                  R"({"action":"k11","name":"立即生成","hotkeys":[],"enable":false},)"
                                  R"({"action":"k12","name":"高级设置","hotkeys":[],"enable":false}]})";

QStringList actions(const HotkeyListEntity& table) {
  QStringList out;
  for (const auto& item : table.list) out << item.action.value_or("<none>");
  return out;
}

TEST_F(HotkeySettingTest, FirstStartWritesTheDefaultTable) {
  auto& store = HotkeySettingManager::instance();
  EXPECT_FALSE(QFile::exists(file("hotkey_cfg.json")));  // nothing is read or written at first use
  ASSERT_TRUE(run(store.initConfig()));
  EXPECT_EQ(readBytes("hotkey_cfg.json"), QByteArray(kDefaultTable));
  EXPECT_EQ(store.data.list.size(), 12);
}

TEST_F(HotkeySettingTest, EmptyTablesAreReplacedByTheDefaults) {
  for (const QByteArray& bytes :
       {QByteArray(R"({"list": []})"), QByteArray(""), QByteArray("{}"), QByteArray(R"({"list": null})")}) {
    SCOPED_TRACE(bytes.toStdString());
    writeBytes("hotkey_cfg.json", bytes);
    // A window scope living only for this round gives a store that has read nothing, so
    // initConfig() sees this round's bytes.
    base::WindowScope window(3);
    ASSERT_TRUE(run(HotkeySettingManager::instance().initConfig()));
    EXPECT_EQ(readBytes("hotkey_cfg.json"), QByteArray(kDefaultTable));
  }
}

TEST_F(HotkeySettingTest, AStoredTableIsKept) {
  // A numeric key and a null enable flag are accepted, and the file is left byte for byte as it
  // was.
  const QByteArray mine = R"({"list":[{"action":"k2","name":"x","hotkeys":[1],"enable":null}]})";
  writeBytes("hotkey_cfg.json", mine);
  auto& store = HotkeySettingManager::instance();
  ASSERT_TRUE(run(store.initConfig()));
  EXPECT_EQ(readBytes("hotkey_cfg.json"), mine);
  ASSERT_EQ(store.data.list.size(), 1);
  // The number 1 in the file is read as the text "1".
  EXPECT_EQ(*store.data.list[0].hotkeys, QStringList{"1"});
  EXPECT_FALSE(store.data.list[0].enable.has_value());
}

TEST_F(HotkeySettingTest, DamagedFilesAreMovedAsideBeforeTheDefaultsAreWritten) {
  // The three cases are broken JSON, a non-text action, and an entry with no hotkeys.
  for (const QByteArray& bytes : {QByteArray("{broken"), QByteArray(R"({"list": [{"action": 3, "hotkeys": []}]})"),
                                  QByteArray(R"({"list": [{"action": "k1"}]})")}) {
    SCOPED_TRACE(bytes.toStdString());
    QDir(usrPath()).removeRecursively();
    writeBytes("hotkey_cfg.json", bytes);
    base::WindowScope window(3);
    ASSERT_TRUE(run(HotkeySettingManager::instance().initConfig()));
    EXPECT_EQ(readBytes("hotkey_cfg.json"), QByteArray(kDefaultTable));
    const QStringList aside = QDir(usrPath()).entryList({"hotkey_cfg.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(aside.first()), bytes);
  }
}

TEST_F(HotkeySettingTest, AddReplacesInPlaceOrPutsANewActionFirst) {
  auto& store = HotkeySettingManager::instance();
  ASSERT_TRUE(run(store.initConfig()));
  // k3 is already in the table, so it is replaced at its index 2 and the count stays 12.
  ASSERT_TRUE(run(store.add(HotkeyItemEntity("k3", "文生图", {"Ctrl", "T"}, false))));
  Json written = readJson("hotkey_cfg.json");
  EXPECT_EQ(written["list"][2].dump(), R"({"action":"k3","name":"文生图","hotkeys":["Ctrl","T"],"enable":false})");
  EXPECT_EQ(written["list"].size(), 12u);

  // An unknown action is put first, making 13 entries.
  ASSERT_TRUE(run(store.add(HotkeyItemEntity("k99", "new", {}, true))));
  const HotkeyListEntity table = HotkeyListEntity::fromJson(readJson("hotkey_cfg.json"));
  EXPECT_EQ(actions(table).first(), "k99");
  EXPECT_EQ(actions(table).size(), 13);
}

TEST_F(HotkeySettingTest, AddInOneWindowKeepsTheOtherWindowsChange) {
  auto& mine = HotkeySettingManager::instance();
  ASSERT_TRUE(run(mine.initConfig()));
  otherWindow().makeCurrent();
  auto& theirs = HotkeySettingManager::instance();
  ASSERT_TRUE(run(theirs.initConfig()));
  ASSERT_TRUE(run(theirs.add(HotkeyItemEntity("k1", "快捷键设置", {"F6"}, true))));
  mainWindow().makeCurrent();
  ASSERT_TRUE(run(mine.add(HotkeyItemEntity("k2", "提示生成器", {"F7"}, true))));
  const Json written = readJson("hotkey_cfg.json");
  // The other window's change to k1 survives this window's add of k2, because the add works from
  // the file.
  EXPECT_EQ(written["list"][0]["hotkeys"].dump(), R"(["F6"])");
  EXPECT_EQ(written["list"][1]["hotkeys"].dump(), R"(["F7"])");
}

TEST_F(HotkeySettingTest, CloneSharesKeyListsButNotEntries) {
  HotkeyListEntity table;
  table.list = HotkeyConfiguration::getDefault();
  HotkeyListEntity copy = table.clone();
  // The change made through the copy's key list shows in the original, while the change to enable
  // does not.
  copy.list[0].hotkeys->append("Alt");
  copy.list[0].enable = false;
  EXPECT_EQ(*table.list[0].hotkeys, (QStringList{"F4", "Alt"}));
  EXPECT_EQ(table.list[0].enable, true);
}

TEST_F(HotkeySettingTest, EntryReadsStrictly) {
  // In order, these are a non-text action, a non-text name, keys as text, a missing key list, a
  // null key list, and enable written as text.
  const std::vector<const char*> bad = {
      R"({"action": 1, "hotkeys": []})",
      R"({"name": true, "hotkeys": []})",
      R"({"hotkeys": "F4"})",
      R"({"action": "k1"})",
      R"({"hotkeys": null})",
      R"({"hotkeys": [], "enable": "true"})",
  };
  for (const char* text : bad) EXPECT_THROW(HotkeyItemEntity::fromJson(Json::parse(text)), RecordReadError) << text;
  const HotkeyItemEntity sparse = HotkeyItemEntity::fromJson(Json::parse(R"({"action": null, "hotkeys": []})"));
  EXPECT_FALSE(sparse.action.has_value());
  // Null action and name are accepted, and all four keys are written back, with nulls.
  EXPECT_EQ(sparse.toJson().dump(), R"({"action":null,"name":null,"hotkeys":[],"enable":null})");
  // A list given as an object is rejected just as a bad entry is.
  EXPECT_THROW(HotkeyListEntity::fromJson(Json::parse(R"({"list": {}})")), RecordReadError);
}

}  // namespace
