/*
 * Tests the codec that seals credential entries of the store for the current user. login_entity
 * and key_user_info are written sealed behind a marked prefix, while other entries such as lang
 * stay plain. Later windows, and other processes of the same user, open sealed entries through the
 * shared key file, and plain legacy values are read as they are and sealed at their next write.
 * Each simulated window installs its own codec and store through startWindow. A tampered value or
 * a key file that is not a key makes the entry read as missing with an error log, and no secret
 * reaches the disk or the log.
 */
#include "foundation/secret_protector/protected_entry_codec.h"

#include <gtest/gtest.h>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

#include "foundation/secret_protector/key_file.h"
#include "tests/foundation/storage_wrapper/sp_test_support.h"

using secret_protector::KeyFile;
using secret_protector::ProtectedEntryCodec;
using storage_wrapper::SP;

namespace sp_test {
namespace {

// Both sample values carry a token from kSecrets and the uuid u-1; the tests search the file and
// the log for these.
const QString kLoginEntity = QStringLiteral(R"({"user":{"token":"tok-L0GIN-7731","uuid":"u-1"},"base":{}})");
const QString kUserInfo = QStringLiteral(R"({"token":"tok-US3R-4410","uuid":"u-1","create_time":5})");
// Each secret is a substring of one protected value, so a leak of either value shows up as a
// match.
const QByteArray kSecrets[] = {"tok-L0GIN-7731", "tok-US3R-4410"};

// Every sealed value starts with this marker, so the tests check only the prefix and never the
// payload after it.
QString sealedPrefix() { return QStringLiteral("lumetra-secret:v1:aes-256-gcm:"); }

// Gives a null QString for a missing entry, so startsWith checks and equality with expected text
// both fail for it.
QString entryText(const Json& entries, const char* key) {
  return entries.contains(key) ? QString::fromStdString(entries[key].get<std::string>()) : QString();
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProtectedEntryTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Removing the key before and after each test means every test starts without one, and the
    // first sealing write must create it.
    QFile::remove(KeyFile::defaultPath());
  }
  void TearDown() override {
    QFile::remove(KeyFile::defaultPath());
    StoreTest::TearDown();
  }

  // A window starting up: its own codec (which reads the key file itself) and its own store.
  static void startWindow() {
    // Log capture is turned on for this window, so errorLogs and expectNoSecretLogged see its
    // messages.
    log_wrapper::ConsoleStorage::shared().enabled = true;
    // The codec is installed before initStore, so the initial load already decodes sealed entries.
    SP::setEntryCodec(ProtectedEntryCodec::forCurrentUser());
    initStore();
  }

  template <class F>
  static void as(base::WindowScope& window, F step) {
    // makeCurrent returns the scope that was current, and that scope is made current again once
    // step returns.
    base::WindowScope* before = window.makeCurrent();
    step();
    before->makeCurrent();
  }

  // No secret may reach the window's log, whatever happened.
  static void expectNoSecretLogged() {
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
      for (const QByteArray& secret : kSecrets) {
        EXPECT_FALSE(item.message.contains(QString::fromLatin1(secret))) << item.message.toStdString();
      }
    }
  }

  static QString runWindow(const QStringList& args) {
    QProcess window;
    // SECRET_WINDOW_PATH names the helper executable that acts as a second process of the same
    // user.
    window.start(QStringLiteral(SECRET_WINDOW_PATH), args);
    EXPECT_TRUE(window.waitForFinished(120000));
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
    // The helper's stdout carries the value printed by get.
    return QString::fromUtf8(window.readAllStandardOutput());
  }
};

TEST_F(ProtectedEntryTest, ProtectedEntriesAreSealedOnDiskAndReadBackByTheNextWindow) {
  startWindow();
  run(sp.set("login_entity", kLoginEntity));
  run(sp.set("key_user_info", kUserInfo));
  run(sp.set("lang", "zh"));
  // The writing window reads its own plain text back, even though the file holds it sealed.
  EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);

  const QByteArray onDisk = storeBytes();
  for (const QByteArray& secret : kSecrets) EXPECT_FALSE(onDisk.contains(secret)) << onDisk.toStdString();
  // The uuid is absent from the file too, so the whole value is sealed, not only the token.
  EXPECT_FALSE(onDisk.contains("u-1"));
  const Json entries = storeEntries();
  EXPECT_TRUE(entryText(entries, "login_entity").startsWith(sealedPrefix()));
  EXPECT_TRUE(entryText(entries, "key_user_info").startsWith(sealedPrefix()));
  EXPECT_EQ(entryText(entries, "lang"), QStringLiteral("zh"));
  expectNoSecretLogged();

  // Window 2 gets a fresh store and codec, so the reads below come from the file and not from
  // window 1's memory.
  base::WindowScope next(2);
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);
  EXPECT_EQ(sp.get<QString>("key_user_info"), kUserInfo);
  EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("zh"));
  EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join('\n').toStdString();
}

// Holding the key's lock file simulates another window that is midway through creating the key.
// The lock is released by a 100 ms timer, and ticks grows only while the event loop turns, so
// ticks of at least 1 shows that the wait did not block the thread.
TEST_F(ProtectedEntryTest, AKeyAnotherWindowIsCreatingIsAwaitedWhileTheWindowKeepsRunning) {
  startWindow();
  QDir().mkpath(QFileInfo(KeyFile::defaultPath()).absolutePath());
  QLockFile creating(KeyFile::defaultPath() + QStringLiteral(".lock"));
  // tryLock(0) fails at once if the lock is already held, so the test is sure it owns the lock.
  ASSERT_TRUE(creating.tryLock(0));
  // This timer is the only thing that releases the lock, so the login write can finish only if its
  // wait lets events run.
  QTimer::singleShot(100, [&] { creating.unlock(); });
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);

  // The plain entry written after the sealed one waits behind it.
  auto login = sp.set("login_entity", kLoginEntity);
  auto lang = sp.set("lang", "en");
  // lang was made after login, so by the time lang has landed, login_entity is already sealed on
  // disk.
  run(std::move(lang));
  EXPECT_TRUE(entryText(storeEntries(), "login_entity").startsWith(sealedPrefix()));
  run(std::move(login));
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(entryText(storeEntries(), "lang"), QStringLiteral("en"));
  EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join('\n').toStdString();
  expectNoSecretLogged();

  base::WindowScope next(2);
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);
}

// Windows 1, 2 and 3 share one process, and each has its own codec reading the key file. The
// helper process then reads and writes across the process boundary.
TEST_F(ProtectedEntryTest, WindowsOfTheSameUserReadEachOthersProtectedEntries) {
  base::WindowScope windowA(1);
  base::WindowScope windowB(2);
  as(windowA, [&] {
    startWindow();
    run(sp.set("login_entity", kLoginEntity));
  });
  as(windowB, [&] {
    startWindow();
    EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);
    run(sp.set("key_user_info", kUserInfo));
  });
  // A third window stands for window A started again: its fresh store must read what window B
  // sealed.
  base::WindowScope windowA2(3);
  as(windowA2, [&] {
    startWindow();
    EXPECT_EQ(sp.get<QString>("key_user_info"), kUserInfo);
    EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join('\n').toStdString();
  });

  // A window in another process opens what this one sealed, and the other way round.
  EXPECT_EQ(runWindow({QStringLiteral("get"), QStringLiteral("key_user_info")}), kUserInfo);
  // The uuid u-2 differs from the stored value, so the final read tells the helper's write apart
  // from the earlier one.
  const QString relogin = QStringLiteral(R"({"user":{"token":"tok-L0GIN-7731","uuid":"u-2"}})");
  runWindow({QStringLiteral("set"), QStringLiteral("login_entity"), relogin});
  // The helper process sealed its write as well.
  EXPECT_TRUE(entryText(storeEntries(), "login_entity").startsWith(sealedPrefix()));
  base::WindowScope windowC(4);
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), relogin);
}

TEST_F(ProtectedEntryTest, PlainLegacyEntriesAreReadAndSealedAtTheirNextWrite) {
  // Legacy plain values are written directly, without any key file existing.
  writeStoreEntries(
      {{"login_entity", kLoginEntity.toStdString()}, {"key_user_info", kUserInfo.toStdString()}, {"lang", "zh"}});
  const QByteArray legacyBytes = storeBytes();
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);
  EXPECT_EQ(sp.get<QString>("key_user_info"), kUserInfo);
  EXPECT_EQ(storeBytes(), legacyBytes);  // reading alone rewrites nothing
  // Reading plain values needs no key, so none is created.
  EXPECT_FALSE(QFile::exists(KeyFile::defaultPath()));

  // Writing the same text back seals this one entry only; key_user_info stays plain until it is
  // written.
  run(sp.set("login_entity", kLoginEntity));
  Json entries = storeEntries();
  EXPECT_TRUE(entryText(entries, "login_entity").startsWith(sealedPrefix()));
  EXPECT_EQ(entryText(entries, "key_user_info"), kUserInfo);  // not written yet

  base::WindowScope next(2);
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);
  EXPECT_EQ(sp.get<QString>("key_user_info"), kUserInfo);
  // Rewriting key_user_info with an unchanged value still seals it, so its token leaves the file.
  run(sp.set("key_user_info", kUserInfo));
  EXPECT_FALSE(storeBytes().contains("tok-US3R-4410"));
  EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join('\n').toStdString();
}

TEST_F(ProtectedEntryTest, SealedValueThatDoesNotOpenReadsAsMissing) {
  startWindow();
  run(sp.set("login_entity", kLoginEntity));
  run(sp.set("key_user_info", kUserInfo));
  const Json good = storeEntries();
  const QString login = entryText(good, "login_entity");
  const QString payload = login.mid(sealedPrefix().size());
  QString flipped = login;
  // Swapping one character in the middle of the payload between A and B keeps valid base64 but
  // changes the ciphertext.
  const qsizetype middle = sealedPrefix().size() + payload.size() / 2;
  flipped[middle] = flipped[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

  struct Case {
    const char* name;
    QString stored;
  };
  // Each case must read as missing. The key_user_info case shows that a value sealed for one entry
  // does not open under another entry's name.
  const Case cases[] = {
      {"ciphertext changed", flipped},
      {"sealed for the other entry", entryText(good, "key_user_info")},
      {"payload cut short", login.left(sealedPrefix().size() + 8)},
      {"not base64", sealedPrefix() + QStringLiteral("@@not*base64@@")},
      {"unknown version", QStringLiteral("lumetra-secret:v9:aes-256-gcm:") + payload},
      {"another scheme", QStringLiteral("lumetra-secret:v1:dpapi:") + payload},
      {"no parts", QStringLiteral("lumetra-secret:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json entries = good;
    entries["login_entity"] = c.stored.toStdString();
    // The plain lang entry is a control: unaffected entries still read normally.
    entries["lang"] = "zh";
    writeStoreEntries(entries);
    const QByteArray before = storeBytes();

    base::WindowScope window(2);
    startWindow();
    // A value that does not open reads as missing instead of throwing.
    EXPECT_EQ(sp.get<QString>("login_entity"), std::nullopt);
    EXPECT_EQ(sp.get<QString>("key_user_info"), kUserInfo);
    EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("zh"));
    // Exactly one error is logged, and it names the entry.
    ASSERT_EQ(errorLogs().size(), 1);
    EXPECT_TRUE(errorLogs()[0].contains(QStringLiteral("login_entity")));
    // A failed open rewrites nothing, so the stored value stays as it was.
    EXPECT_EQ(storeBytes(), before);
    expectNoSecretLogged();

    // Signing in again replaces the unreadable value.
    run(sp.set("login_entity", kLoginEntity));
    // Window 3 shows that the new sealed value written by the sign-in opens again.
    base::WindowScope after(3);
    startWindow();
    EXPECT_EQ(sp.get<QString>("login_entity"), kLoginEntity);
  }
}

TEST_F(ProtectedEntryTest, KeyFileThatIsNotAKeyIsKeptAndNothingIsStoredInClear) {
  startWindow();
  run(sp.set("login_entity", kLoginEntity));
  const QByteArray sealedStore = storeBytes();
  // Sixteen bytes is one of the sizes the key file refuses as a key.
  const QByteArray damagedKey(16, 'k');
  {
    QFile key(KeyFile::defaultPath());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(damagedKey);
  }

  base::WindowScope window(2);
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), std::nullopt);
  // Without a usable key, key_user_info cannot be sealed. It is kept only in this window's memory,
  // while the plain lang entry is still written.
  run(sp.set("key_user_info", kUserInfo));
  run(sp.set("lang", "en"));
  EXPECT_EQ(sp.get<QString>("key_user_info"), kUserInfo);  // this window keeps it in memory
  const Json entries = storeEntries();
  // The protected entry is left out of the file rather than written in clear.
  EXPECT_FALSE(entries.contains("key_user_info"));
  EXPECT_EQ(entryText(entries, "lang"), QStringLiteral("en"));
  EXPECT_FALSE(storeBytes().contains("tok-US3R-4410"));
  // The damaged key file is never replaced with a new key.
  EXPECT_EQ(fileBytes(KeyFile::defaultPath()), damagedKey);
  EXPECT_TRUE(errorLogs().join('\n').contains(KeyFile::defaultPath())) << errorLogs().join('\n').toStdString();
  expectNoSecretLogged();

  // Without the key that sealed them, values stay unreadable: a new key opens nothing.
  ASSERT_TRUE(QFile::remove(KeyFile::defaultPath()));
  // The store sealed under the first key is restored with no key file present. After the new
  // window starts and reads, a fresh key of the key size exists, yet login_entity still reads as
  // missing.
  writeStoreBytes(sealedStore);
  base::WindowScope freshKey(3);
  startWindow();
  EXPECT_EQ(sp.get<QString>("login_entity"), std::nullopt);
  EXPECT_EQ(fileBytes(KeyFile::defaultPath()).size(), KeyFile::kKeySize);
}

}  // namespace
}  // namespace sp_test
