#include <gtest/gtest.h>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

#include "tests/foundation/storage_wrapper/sp_test_support.h"

using storage_wrapper::SP;

namespace sp_test {
namespace {

class SharedStoreTest : public StoreTest {
 protected:
  // Runs `step` as window `window` and comes back to the window that was current.
  template <class F>
  static void as(base::WindowScope& window, F step) {
    base::WindowScope* before = window.makeCurrent();
    step();
    before->makeCurrent();
  }
};

TEST_F(SharedStoreTest, TwoWindowsKeepEachOthersEntries) {
  writeStoreEntries({{"lang", "zh"}});
  base::WindowScope windowA(1);
  base::WindowScope windowB(2);
  as(windowA, [&] { initStore(); });
  as(windowB, [&] { initStore(); });

  as(windowA, [&] { run(sp.set("a1", "A")); });
  as(windowB, [&] { run(sp.set("b1", "B")); });
  as(windowA, [&] { run(sp.set("lang", "en")); });
  as(windowB, [&] { run(sp.set("b2", "B")); });
  EXPECT_EQ(storeEntries(), Json({{"lang", "en"}, {"a1", "A"}, {"b1", "B"}, {"b2", "B"}}));

  // Each window reads its own copy: B started before A's writes and does not see them.
  as(windowB, [&] {
    EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("zh"));
    EXPECT_EQ(sp.get<QString>("a1"), std::nullopt);
    run(sp.remove("b1"));
  });
  EXPECT_EQ(storeEntries(), Json({{"lang", "en"}, {"a1", "A"}, {"b2", "B"}}));

  // Clearing the store clears what the other window wrote, though this window never saw it.
  as(windowA, [&] {
    run(sp.removeAll());
    EXPECT_EQ(sp.get<QString>("lang"), std::nullopt);
  });
  EXPECT_EQ(storeEntries(), Json::object());
  as(windowB, [&] { run(sp.set("b3", "B")); });
  EXPECT_EQ(storeEntries(), Json({{"b3", "B"}}));
}

// Another window holds the store's lock and lets go of it `releaseMs` into the wait; `ticks` counts a
// 10 ms timer meanwhile, which fires only while the event loop turns.
struct OtherWindowHoldingTheLock {
  explicit OtherWindowHoldingTheLock(int releaseMs) : lock(storePath() + QStringLiteral(".lock")) {
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    isHeld = lock.tryLock(0);
    // The tick timer as context: a release still due when the test ends dies with it.
    QTimer::singleShot(releaseMs, &tick, [this] { lock.unlock(); });
    QObject::connect(&tick, &QTimer::timeout, [this] { ++ticks; });
    tick.start(10);
  }
  QLockFile lock;
  QTimer tick;
  bool isHeld = false;
  int ticks = 0;
};

TEST_F(SharedStoreTest, AWriteWaitsForAnotherWindowsLockWhileTheWindowKeepsRunning) {
  writeStoreEntries({{"lang", "zh"}});
  initStore();
  OtherWindowHoldingTheLock other(100);
  ASSERT_TRUE(other.isHeld);
  run(sp.set("lang", "en"));
  // The other window let go from a timer: the write could land only because the event loop turned.
  EXPECT_EQ(storeEntries(), Json({{"lang", "en"}}));
  EXPECT_GE(other.ticks, 1);
  EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join("\n").toStdString();
}

TEST_F(SharedStoreTest, WritesMadeWhileTheLockIsHeldLandInTheOrderTheyWereMade) {
  writeStoreEntries({{"lang", "zh"}, {"gone", "1"}});
  initStore();
  OtherWindowHoldingTheLock other(100);
  ASSERT_TRUE(other.isHeld);
  // Started together, as a screen's handlers do, without awaiting one another.
  std::vector<QCoro::Task<void>> writes;
  writes.push_back(sp.set("lang", "en"));
  writes.push_back(sp.remove("gone"));
  writes.push_back(sp.set("lang", "de"));
  writes.push_back(sp.set("gone", "2"));
  writes.push_back(sp.removeAll());
  writes.push_back(sp.set("lang", "fr"));
  writes.push_back(sp.set("last", "1"));
  for (QCoro::Task<void>& write : writes) run(std::move(write));
  EXPECT_EQ(storeEntries(), Json({{"lang", "fr"}, {"last", "1"}}));

  // A write waiting on the lock is not overtaken by one made after it, once the lock is free.
  OtherWindowHoldingTheLock again(60);
  auto first = sp.set("lang", "it");
  auto second = sp.set("lang", "es");
  run(std::move(second));
  EXPECT_EQ(storeEntries(), Json({{"lang", "es"}, {"last", "1"}}));
  run(std::move(first));
  EXPECT_EQ(storeEntries(), Json({{"lang", "es"}, {"last", "1"}}));
}

QStringList asideFiles() {
  return QDir(QFileInfo(storePath()).absolutePath())
      .entryList({QFileInfo(storePath()).fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
}

void removeAsideFiles() {
  for (const QString& name : asideFiles()) QFile::remove(QFileInfo(storePath()).absolutePath() + "/" + name);
}

TEST_F(SharedStoreTest, AnEmptyStoreFileReadsAsMissingAndTakesWrites) {
  writeStoreBytes("");
  initStore();
  EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join("\n").toStdString();
  EXPECT_EQ(sp.get<QString>("lang"), std::nullopt);

  run(sp.set("lang", "en"));
  EXPECT_EQ(storeEntries(), Json({{"lang", "en"}}));
  EXPECT_TRUE(asideFiles().isEmpty());

  // The next window start reads what was written.
  base::WindowScope next(1);
  initStore();
  EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("en"));
}

TEST_F(SharedStoreTest, ADamagedStoreFileIsMovedAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"truncated JSON", R"({"lang": "zh", "login_en)"},
      {"not an object", R"(["lang", "zh"])"},
      {"a value that is not a text", R"({"lang": "zh", "count": 3})"},
      {"only blanks", "  \n"},
      {"invalid UTF-8", "{\"lang\": \"\xff\xfe\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeAsideFiles();
    writeStoreBytes(c.bytes);
    base::WindowScope window(1);
    log_wrapper::ConsoleStorage::shared().enabled = true;
    initStore();
    EXPECT_EQ(sp.get<QString>("lang"), std::nullopt);
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    const QStringList initErrors = errorLogs();
    ASSERT_EQ(initErrors.size(), 1);
    EXPECT_TRUE(initErrors[0].contains(aside[0])) << initErrors[0].toStdString();

    // Login, language and the environment check's clear-all reach the disk again.
    run(sp.set("login_entity", "{}"));
    run(sp.set("lang", "en"));
    EXPECT_EQ(storeEntries(), Json({{"login_entity", "{}"}, {"lang", "en"}}));
    run(sp.removeAll());
    EXPECT_EQ(storeEntries(), Json::object());
    run(sp.set("lang", "zh"));
    EXPECT_EQ(storeEntries(), Json({{"lang", "zh"}}));
    EXPECT_EQ(errorLogs().size(), 1);

    // The user's damaged content survives beside the store.
    QFile kept(QFileInfo(storePath()).absolutePath() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.bytes);
  }
  removeAsideFiles();
}

TEST_F(SharedStoreTest, AFileDamagedAfterStartIsMovedAsideByTheNextWrite) {
  writeStoreEntries({{"lang", "zh"}, {"other", "1"}});
  initStore();
  // Another program breaks the file while this window runs.
  writeStoreBytes(R"({"lang": "zh", "oth)");

  run(sp.set("lang", "en"));

  const QStringList aside = asideFiles();
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(storeEntries(), Json({{"lang", "en"}}));
  ASSERT_EQ(errorLogs().size(), 1);
  EXPECT_TRUE(errorLogs()[0].contains(aside[0])) << errorLogs()[0].toStdString();
  run(sp.set("mine", "1"));
  EXPECT_EQ(storeEntries(), Json({{"lang", "en"}, {"mine", "1"}}));
  removeAsideFiles();

  // An empty file found under the lock is a missing one: nothing is moved aside.
  writeStoreBytes("");
  run(sp.set("lang", "de"));
  EXPECT_EQ(storeEntries(), Json({{"lang", "de"}}));
  EXPECT_TRUE(asideFiles().isEmpty());
}

// A window starting on a damaged store takes the lock before it moves the file aside. Another window
// holding the lock meanwhile is waited for on the event loop: the window's timers keep firing, and only
// so can the other window's release below (a timer too) ever come.
TEST_F(SharedStoreTest, LoadingADamagedStoreWaitsForTheLockOnTheEventLoop) {
  struct Case {
    const char* name;
    int releaseMs;
    int lockTimeoutMs;
    bool isMovedAside;
    QString errorPart;
  };
  const Case cases[] = {
      {"the other window lets go", 100, storage_wrapper::PreferencesFile::kLockTimeoutMs, true,
       QStringLiteral("is not valid JSON")},
      {"the other window keeps it past the wait", 60000, 300, false,
       QStringLiteral("another window kept the store locked too long")},
  };
  const QByteArray damagedBytes = R"({"lang": "zh", "login_en)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeAsideFiles();
    writeStoreBytes(damagedBytes);
    OtherWindowHoldingTheLock other(c.releaseMs);
    ASSERT_TRUE(other.isHeld);

    const storage_wrapper::PreferencesRead read =
        base::runToCompletion(storage_wrapper::PreferencesFile(storePath(), c.lockTimeoutMs).load());

    EXPECT_GE(other.ticks, 1) << "the window's timers stood still while it waited for the lock";
    EXPECT_TRUE(read.error.contains(c.errorPart)) << read.error.toStdString();
    EXPECT_EQ(read.isDamaged(), !c.isMovedAside);
    if (c.isMovedAside) {
      const QStringList aside = asideFiles();
      EXPECT_EQ(aside.size(), 1);
      EXPECT_TRUE(!aside.isEmpty() && read.movedAsideTo.endsWith(aside[0])) << read.movedAsideTo.toStdString();
      EXPECT_FALSE(QFile::exists(storePath()));
    } else {
      // Without the lock the file is another window's to repair: it stays as it is.
      EXPECT_TRUE(asideFiles().isEmpty());
      EXPECT_EQ(storeBytes(), damagedBytes);
    }
  }
  removeAsideFiles();
}

TEST_F(SharedStoreTest, TwoWriterProcessesKeepEveryKeyOfBoth) {
  constexpr int kKeys = 8;
  constexpr int kRounds = 25;
  writeStoreEntries({{"lang", "zh"}});
  const auto start = [&](const QString& prefix, const QString& partner) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(SP_WRITER_PATH));
    process->setArguments({prefix, partner, QString::number(kKeys), QString::number(kRounds), storePath()});
    process->start();
    return process;
  };
  auto writerA = start(QStringLiteral("A"), QStringLiteral("B"));
  auto writerB = start(QStringLiteral("B"), QStringLiteral("A"));
  for (QProcess* writer : {writerA.get(), writerB.get()}) {
    ASSERT_TRUE(writer->waitForFinished(180000));
    EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
  }

  initStore();
  EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("zh"));
  for (const QString& prefix : {QStringLiteral("A"), QStringLiteral("B")}) {
    for (int i = 0; i < kKeys; ++i) {
      const QString key = QStringLiteral("%1_%2").arg(prefix).arg(i);
      EXPECT_EQ(sp.get<QString>(key), QStringLiteral("%1-%2").arg(prefix).arg(kRounds - 1)) << key.toStdString();
    }
    EXPECT_EQ(sp.get<QString>(prefix + QStringLiteral("_tmp")), std::nullopt);
  }
  EXPECT_EQ(storeEntries().size(), 1u + 2u * kKeys);
}

}  // namespace
}  // namespace sp_test
