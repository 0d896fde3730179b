/*
 * Tests the extend and style history stores, which keep ImageListItem lists as JSON files in the
 * user folder. The tests cover the fifty-entry cap, the style store's lazy reads that check for
 * changes, merging of writes from two windows, moving damaged files aside, waiting on the lock
 * file, and the order of writes that leave the caller's step. Every test starts from StoreTest's
 * empty folder and runs coroutine tasks to completion with run(). instance() answers a separate
 * store for each current window. Reports of successful deletes are collected in usage_.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QTimer>

#include "app/manager/art_style_manager.h"
#include "app/manager/extend_image_manager.h"
#include "foundation/base/async.h"
#include "tests/app/manager/store_fixture.h"
#include "tests/support/worker_pool_gate.h"

namespace {

using HistoryStoreTest = StoreTest;

// Lets a write task be launched without awaiting it while still keeping its result. The optional
// stays empty until the write finishes, and that is what the later wait polls.
QCoro::Task<void> noteWrite(QCoro::Task<bool> write, std::optional<bool>* written) {
  *written = co_await std::move(write);
}

TEST_F(HistoryStoreTest, ExtendHistoryKeepsTheFiftyNewest) {
  auto& store = ExtendImageManager::instance();
  EXPECT_TRUE(store.isEmpty());
  // Inserting e0 through e50, newest first, pushes e0 out: the file runs from e50 down to e1.
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(run(store.insertHistory(item("e" + QString::number(i)))));
  const QStringList written = pids(readJson("extends_history.json"));
  EXPECT_EQ(written.size(), 50);
  EXPECT_EQ(written.first(), "e50");
  EXPECT_EQ(written.last(), "e1");
  EXPECT_EQ(store.data.list.size(), 50);
}

TEST_F(HistoryStoreTest, ExtendHistoryOfSixtyIsCutToFiftyOnNextInsert) {
  writeBytes("extends_history.json", QByteArray::fromStdString(historyOf(60, "old").dump()));
  auto& store = ExtendImageManager::instance();
  // Loading keeps all 60 entries; the cap applies only on the next insert.
  EXPECT_EQ(store.data.list.size(), 60);
  ASSERT_TRUE(run(store.insertHistory(item("new"))));
  const QStringList written = pids(readJson("extends_history.json"));
  EXPECT_EQ(written.size(), 50);
  EXPECT_EQ(written.first(), "new");
  // The result is the new entry followed by old0 through old48, fifty in all.
  EXPECT_EQ(written.last(), "old48");
}

TEST_F(HistoryStoreTest, StyleHistoryDropsItsLastEntryBeforeInserting) {
  writeBytes("mix_history.json", QByteArray::fromStdString(historyOf(60, "old").dump()));
  auto& store = ArtStyleManager::instance();
  EXPECT_EQ(store.getHistoryList().size(), 60);
  ASSERT_TRUE(run(store.insertHistory(item("new"))));
  const QStringList written = pids(readJson("mix_history.json"));
  EXPECT_EQ(written.size(), 60);
  EXPECT_EQ(written.first(), "new");
  // From 60 entries, only old59 is dropped before the new entry goes in. The list stays at 60
  // rather than being cut to fifty.
  EXPECT_EQ(written.last(), "old58");

  QDir(usrPath()).removeRecursively();
  auto& fresh = ArtStyleManager::instance();
  // init() runs after the folder is emptied, so this store starts without the 60 entries it held.
  fresh.init();
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(run(fresh.insertHistory(item("s" + QString::number(i)))));
  const QStringList full = pids(readJson("mix_history.json"));
  // From empty, 51 inserts leave 50: at fifty, dropping the last entry and inserting keeps the
  // count at fifty, so s0 is gone.
  EXPECT_EQ(full.size(), 50);
  EXPECT_EQ(full.first(), "s50");
  EXPECT_EQ(full.last(), "s1");
}

TEST_F(HistoryStoreTest, DeleteByPidRemovesTheFirstMatchAndReportsIt) {
  auto& store = ArtStyleManager::instance();
  for (const char* pid : {"a", "b", "a"}) ASSERT_TRUE(run(store.insertHistory(item(pid))));
  // Duplicates are kept. Newest first, the inserts a, b, a read back as a, b, a.
  ASSERT_EQ(pids(readJson("mix_history.json")), (QStringList{"a", "b", "a"}));

  ImageListItem probe = item("a");
  probe.isHover = true;  // only the pid matters
  EXPECT_TRUE(run(store.deleteHistoryItem(probe)));
  // Only the first match from the front is removed, which is the newest "a". The older "a" stays.
  EXPECT_EQ(pids(readJson("mix_history.json")), (QStringList{"b", "a"}));
  // A successful delete reports one del_pic=success event.
  EXPECT_EQ(usage_, QStringList{"del_pic=success"});

  // An unknown pid changes nothing, writes nothing and reports nothing.
  const QByteArray before = readBytes("mix_history.json");
  EXPECT_FALSE(run(store.deleteHistoryItem(item("zz"))));
  EXPECT_EQ(readBytes("mix_history.json"), before);
  EXPECT_EQ(usage_.size(), 1);

  // The extend store's delete reports through the same usage log, which is why the count grows to
  // 2.
  auto& extend = ExtendImageManager::instance();
  ASSERT_TRUE(run(extend.insertHistory(item("x"))));
  ASSERT_TRUE(run(extend.insertHistory(item("y"))));
  EXPECT_TRUE(run(extend.deleteHistoryItem(item("x"))));
  EXPECT_EQ(pids(readJson("extends_history.json")), QStringList{"y"});
  EXPECT_EQ(usage_.size(), 2);
}

TEST_F(HistoryStoreTest, StyleHistoryReadsOnlyWhenAsked) {
  writeBytes("mix_history.json", QByteArray::fromStdString(historyOf(2, "f").dump()));
  auto& store = ArtStyleManager::instance();
  // Taking the instance does not read the file; the member list stays empty until getHistoryList()
  // is called.
  EXPECT_TRUE(store.history.list.isEmpty());
  EXPECT_EQ(store.getHistoryList().size(), 2);

  // A missing or unreadable file answers an empty list and keeps what was read before.
  writeBytes("mix_history.json", "{\"list\": 5}");
  EXPECT_TRUE(store.getHistoryList().isEmpty());
  // A failed read leaves the member list as it was, still holding the 2 entries read earlier.
  EXPECT_EQ(store.history.list.size(), 2);
  QFile::remove(file("mix_history.json"));
  EXPECT_TRUE(store.getHistoryList().isEmpty());
  EXPECT_EQ(store.history.list.size(), 2);
}

// The style panel reads the history on every draw: another window's write shows at the next read,
// while a file of the size and modification time read last is taken as it was parsed.
TEST_F(HistoryStoreTest, StyleHistoryIsParsedAgainOnlyWhenTheFileChanged) {
  // Reduces a list of records to its pids, so the expected order reads plainly.
  const auto listed = [](const QList<ImageListItem>& list) {
    QStringList out;
    for (const ImageListItem& record : list) out << record.pid;
    return out;
  };
  auto& mine = ArtStyleManager::instance();
  ASSERT_TRUE(run(mine.insertHistory(item("a1"))));
  EXPECT_EQ(listed(mine.getHistoryList()), QStringList{"a1"});
  otherWindow().makeCurrent();
  ASSERT_TRUE(run(ArtStyleManager::instance().insertHistory(item("b1"))));
  mainWindow().makeCurrent();
  // The other window's write changed the file's size, so this read parses it again and shows b1
  // ahead of a1.
  EXPECT_EQ(listed(mine.getHistoryList()), (QStringList{"b1", "a1"}));

  // Other bytes of the same length, the old modification time put back: not parsed again.
  const QDateTime modified = QFileInfo(file("mix_history.json")).lastModified();
  QByteArray bytes = readBytes("mix_history.json");
  ASSERT_TRUE(bytes.contains("\"b1\""));
  // "b1" and "b2" have the same length, so the file size does not change.
  writeBytes("mix_history.json", bytes.replace("\"b1\"", "\"b2\""));
  // Opening read-write does not truncate, so only the modification time changes here.
  const auto touch = [&](const QDateTime& at) {
    QFile written(file("mix_history.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    ASSERT_TRUE(written.setFileTime(at, QFileDevice::FileModificationTime));
  };
  touch(modified);
  // Same size and restored modification time: the earlier parse is answered, still showing b1.
  EXPECT_EQ(listed(mine.getHistoryList()), (QStringList{"b1", "a1"}));
  touch(modified.addSecs(1));
  // A modification time one second later makes the store parse again and show b2.
  EXPECT_EQ(listed(mine.getHistoryList()), (QStringList{"b2", "a1"}));
}

TEST_F(HistoryStoreTest, AnInsertBeforeAnyReadKeepsTheFile) {
  writeBytes("mix_history.json", QByteArray::fromStdString(historyOf(3, "f").dump()));
  auto& store = ArtStyleManager::instance();  // nothing read yet
  ASSERT_TRUE(run(store.insertHistory(item("new"))));
  // The insert builds on the entries already in the file rather than on the empty list in memory.
  EXPECT_EQ(pids(readJson("mix_history.json")), (QStringList{"new", "f0", "f1", "f2"}));
  EXPECT_EQ(store.history.list.size(), 4);
}

TEST_F(HistoryStoreTest, TwoWindowsOnOneFileBothKeepTheirEntries) {
  auto& mine = ExtendImageManager::instance();
  otherWindow().makeCurrent();
  auto& theirs = ExtendImageManager::instance();
  // Each window gets its own store object, even though both use one file.
  ASSERT_NE(&mine, &theirs);

  ASSERT_TRUE(run(theirs.insertHistory(item("theirs1"))));
  mainWindow().makeCurrent();
  ASSERT_TRUE(run(mine.insertHistory(item("mine1"))));
  otherWindow().makeCurrent();
  ASSERT_TRUE(run(theirs.insertHistory(item("theirs2"))));
  // Every insert keeps the other window's entries, so the file holds all three, newest first.
  EXPECT_EQ(pids(readJson("extends_history.json")), (QStringList{"theirs2", "mine1", "theirs1"}));

  // A delete in one window takes out only its entry.
  mainWindow().makeCurrent();
  ASSERT_TRUE(run(mine.deleteHistoryItem(item("mine1"))));
  EXPECT_EQ(pids(readJson("extends_history.json")), (QStringList{"theirs2", "theirs1"}));
  // After the delete, this window's copy matches the merged file, including the other window's
  // entries.
  EXPECT_EQ(pids(mine.toJson()), (QStringList{"theirs2", "theirs1"}));
}

TEST_F(HistoryStoreTest, StyleHistoriesOfTwoWindowsMerge) {
  auto& mine = ArtStyleManager::instance();
  otherWindow().makeCurrent();
  auto& theirs = ArtStyleManager::instance();
  // Both stores read the empty file before either one inserts. The second insert must still merge
  // with the file, not write from its stale empty list.
  theirs.getHistoryList();
  mainWindow().makeCurrent();
  mine.getHistoryList();

  ASSERT_TRUE(run(mine.insertHistory(item("m"))));
  otherWindow().makeCurrent();
  ASSERT_TRUE(run(theirs.insertHistory(item("t"))));
  EXPECT_EQ(pids(readJson("mix_history.json")), (QStringList{"t", "m"}));
}

TEST_F(HistoryStoreTest, DamagedFilesAreMovedAsideAndTheResultIsRecorded) {
  // The four cases are text that is not JSON, a top level that is not an object, a record with a
  // pid of the wrong type, and a list that is not an array.
  const std::vector<QByteArray> damaged = {
      "{not json",
      "[1, 2]",
      R"({"list": [{"pid": 5}]})",
      R"({"list": "nope"})",
  };
  for (const QByteArray& bytes : damaged) {
    SCOPED_TRACE(bytes.toStdString());
    // The folder is emptied each round, so exactly one moved-aside copy is expected per file.
    QDir(usrPath()).removeRecursively();
    writeBytes("extends_history.json", bytes);
    writeBytes("mix_history.json", bytes);
    // The previous round inserted "n", yet the stores are expected empty. The window scope living
    // only for this round must therefore give stores that read the damaged bytes anew.
    base::WindowScope window(7);

    auto& extend = ExtendImageManager::instance();
    EXPECT_TRUE(extend.isEmpty());
    ASSERT_TRUE(run(extend.insertHistory(item("n"))));
    EXPECT_EQ(pids(readJson("extends_history.json")), QStringList{"n"});

    auto& style = ArtStyleManager::instance();
    EXPECT_TRUE(style.getHistoryList().isEmpty());
    ASSERT_TRUE(run(style.insertHistory(item("n"))));
    EXPECT_EQ(pids(readJson("mix_history.json")), QStringList{"n"});

    // The user's bytes survive beside the store.
    for (const QString& name : {QStringLiteral("extends_history.json"), QStringLiteral("mix_history.json")}) {
      const QStringList aside = QDir(usrPath()).entryList({name + ".damaged-*"}, QDir::Files);
      ASSERT_EQ(aside.size(), 1) << name.toStdString();
      EXPECT_EQ(readBytes(aside.first()), bytes);
    }
  }
}

TEST_F(HistoryStoreTest, AWriteWaitsForTheLockAndGivesUpWithoutWriting) {
  writeBytes("extends_history.json", QByteArray::fromStdString(historyOf(1, "f").dump()));
  const QByteArray before = readBytes("extends_history.json");
  auto& store = ExtendImageManager::instance();
  // A short timeout lets the blocked insert give up quickly.
  store.setLockTimeoutMs(50);
  {
    QLockFile held(file("extends_history.json.lock"));
    // Holds the store's lock file without waiting, standing in for another window in the middle of
    // a write.
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_FALSE(run(store.insertHistory(item("n"))));
    EXPECT_EQ(readBytes("extends_history.json"), before);
  }
  // The window shows its change until the next write, which applies only its own change to the file.
  EXPECT_EQ(pids(store.toJson()), (QStringList{"n", "f0"}));
  ASSERT_TRUE(run(store.insertHistory(item("m"))));
  // "n" is missing from the file: the failed insert is not replayed, and only "m" is added to what
  // the file held.
  EXPECT_EQ(pids(readJson("extends_history.json")), (QStringList{"m", "f0"}));
}

TEST_F(HistoryStoreTest, AWriteWaitingForTheLockKeepsTheWindowRunningAndWritesOnceItIsFree) {
  auto& store = ExtendImageManager::instance();
  // The timeout is far longer than the 100 ms after which the lock is released.
  store.setLockTimeoutMs(5000);
  ASSERT_TRUE(QDir().mkpath(usrPath()));
  auto held = std::make_unique<QLockFile>(file("extends_history.json.lock"));
  ASSERT_TRUE(held->tryLock(0));
  // The other window lets go a moment later; only a window whose event loop runs meanwhile sees it.
  QTimer::singleShot(100, [&held] { held.reset(); });
  EXPECT_TRUE(run(store.insertHistory(item("n"))));
  // The timer has fired, which shows the event loop kept running while the insert waited.
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(pids(readJson("extends_history.json")), QStringList{"n"});
}

// A result arriving keeps its record at once, but the file of fifty records is written outside the step
// that asked for it; writes asked for one after another, without waiting, reach the file in that order.
TEST_F(HistoryStoreTest, ExtendHistoryWritesLeaveTheCallersStepAndKeepTheirOrder) {
  writeBytes("extends_history.json", QByteArray::fromStdString(historyOf(40, "f").dump()));
  auto& store = ExtendImageManager::instance();
  const QByteArray before = readBytes("extends_history.json");
  // The writes' workers run beside this thread: held, the file shows whether a write waited for one.
  test_support::WorkerPoolGate gate;
  // One slot per launched write, each empty until that write reports.
  std::optional<bool> done[3];
  base::launch(noteWrite(store.insertHistory(item("a")), &done[0]), QStringLiteral("insert a"));
  base::launch(noteWrite(store.insertHistory(item("b")), &done[1]), QStringLiteral("insert b"));
  // The three writes are launched back to back without awaiting, in the order insert a, insert b,
  // delete a.
  base::launch(noteWrite(store.deleteHistoryItem(item("a")), &done[2]), QStringLiteral("delete a"));
  // The window's copy already reflects all three calls: "a" came and went, leaving "b" ahead of
  // f0.
  EXPECT_EQ(pids(store.toJson()).mid(0, 2), (QStringList{"b", "f0"})) << "the window's copy changes at once";
  EXPECT_EQ(readBytes("extends_history.json"), before) << "written inside the caller's step";
  gate.open();
  // Pumps events for up to 10 seconds until all three writes have reported.
  ASSERT_TRUE(base::processEventsUntil([&] { return done[0] && done[1] && done[2]; }, 10000));
  EXPECT_TRUE(*done[0] && *done[1] && *done[2]);
  const QStringList written = pids(readJson("extends_history.json"));
  // 40 + a + b − a = 41. Had the delete reached the file before "insert a", the file would keep
  // "a" and hold 42.
  ASSERT_EQ(written.size(), 41);
  EXPECT_EQ(written.mid(0, 2), (QStringList{"b", "f0"}));
  EXPECT_EQ(pids(store.toJson()), written);
}

TEST_F(HistoryStoreTest, ModelsCarryTheirModuleWords) {
  EXPECT_EQ(artFusionModuleName(ArtFusionModel::Canny), "canny");
  EXPECT_EQ(artFusionModuleName(ArtFusionModel::SoftEdge), "softedge_pidinet");
  EXPECT_EQ(artFusionModuleName(ArtFusionModel::Depth), "depth");
  const auto& store = ArtStyleManager::instance();
  EXPECT_EQ(store.model, ArtFusionModel::Canny);
  // These are the style store's defaults before any change.
  EXPECT_EQ(store.weight, 1.0);
  EXPECT_EQ(store.threshold, 200);
  EXPECT_EQ(store.path(), file("mix_history.json"));
}

}  // namespace
