/*
 * Tests the key file that loads or creates a fixed-size key. A new key is written owner-only and
 * read back byte for byte. A file that is not a key is reported and left untouched. Several
 * processes racing to create the key end up with one key. Each test works in a fresh temporary
 * directory, and every load runs the asynchronous loadOrCreate task to completion before the next
 * step.
 */
#include "foundation/secret_protector/key_file.h"

#include <sys/stat.h>

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "foundation/base/async.h"

namespace secret_protector {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// bytes instead of failing here.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // ASSERT_TRUE inside a void helper only returns from the helper; the calling test keeps running.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

mode_t fileMode(const QString& path) {
  // Zero-initialised, so a failed stat yields mode 0 and fails the 0600 check instead of comparing
  // garbage.
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  // Keeps permission, setuid, setgid and sticky bits and drops the file-type bits, so an owner
  // read-write regular file compares equal to 0600.
  return info.st_mode & 07777;
}

// Builds a new KeyFile for each call, so a repeated load starts from a fresh object over the same
// path.
KeyLoad load(const QString& path) { return base::runToCompletion(KeyFile(path).loadOrCreate()); }

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // The key lies two folders below the temporary directory, and neither the fixture nor the first
  // test creates them beforehand.
  QString keyPath() const { return dir.filePath(QStringLiteral("app/data/.secret_key")); }

  QTemporaryDir dir;
};

// With umask 0 a default-created file would be 0666, and with 077 it would be 0600. Checking all
// three masks shows that 0600 does not come from the process default.
TEST_F(KeyFileTest, NewKeyIsOwnerOnlyWhateverTheUmaskAndIsReadBackUnchanged) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    // Removing the key first makes each round create a new key instead of loading the previous
    // round's key.
    QFile::remove(keyPath());
    // The umask is process-wide, so it is restored right after the load, before any other file is
    // touched.
    const mode_t previous = ::umask(mask);
    const KeyLoad created = load(keyPath());
    ::umask(previous);
    ASSERT_TRUE(created.key) << created.error.toStdString();
    EXPECT_EQ(created.key->size(), KeyFile::kKeySize);
    EXPECT_EQ(fileMode(keyPath()), mode_t{0600});
    EXPECT_EQ(fileBytes(keyPath()), *created.key);

    // The second load must return the very bytes the first one created and wrote.
    const KeyLoad again = load(keyPath());
    EXPECT_EQ(again.key, created.key);
  }
  // Neither the temporary file nor the lock stays behind.
  EXPECT_EQ(QDir(QFileInfo(keyPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral(".secret_key")});
}

TEST_F(KeyFileTest, KeyFileThatIsNotAKeyIsReportedAndKept) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(keyPath()).absolutePath()));
  // Sizes lie on both sides of the key size. Even an empty file counts as a bad key rather than a
  // missing one, so no key is created over it.
  for (const int size : {0, 16, 31, 33, 64}) {
    SCOPED_TRACE(size);
    const QByteArray bytes(size, 'k');
    writeFile(keyPath(), bytes);
    const KeyLoad loaded = load(keyPath());
    EXPECT_EQ(loaded.key, std::nullopt);
    EXPECT_TRUE(loaded.error.contains(keyPath())) << loaded.error.toStdString();
    // The file stays byte for byte as it was. Replacing it with a new key would leave values
    // sealed by the old one unreadable.
    EXPECT_EQ(fileBytes(keyPath()), bytes);
  }
  ASSERT_TRUE(QFile::remove(keyPath()));
  // A directory at the key path also fails the load, and the directory is left in place.
  ASSERT_TRUE(QDir().mkpath(keyPath()));
  const KeyLoad folder = load(keyPath());
  EXPECT_EQ(folder.key, std::nullopt);
  EXPECT_TRUE(QFileInfo(keyPath()).isDir());
}

// Each round starts six processes that all wait for the go file, so their create attempts overlap.
// Each process prints the SHA-256 of the key it got, and all the digests must collapse to the
// digest of the file on disk.
TEST_F(KeyFileTest, WindowProcessesStartingTogetherAgreeOnOneKey) {
  constexpr int kWindows = 6;
  const QString goFile = dir.filePath(QStringLiteral("go"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QFile::remove(keyPath());
    QFile::remove(goFile);
    std::vector<std::unique_ptr<QProcess>> windows;
    for (int i = 0; i < kWindows; ++i) {
      auto window = std::make_unique<QProcess>();
      window->start(QStringLiteral(SECRET_WINDOW_PATH), {QStringLiteral("key"), keyPath(), goFile});
      ASSERT_TRUE(window->waitForStarted());
      windows.push_back(std::move(window));
    }
    // Written only after every process has started, so none gets a head start.
    writeFile(goFile, "go");

    std::set<std::string> digests;
    for (const auto& window : windows) {
      ASSERT_TRUE(window->waitForFinished(120000));
      EXPECT_EQ(window->exitCode(), 0) << window->readAllStandardError().toStdString();
      // trimmed drops the newline the helper prints after the digest.
      digests.insert(window->readAllStandardOutput().trimmed().toStdString());
    }
    const QByteArray keyDigest = QCryptographicHash::hash(fileBytes(keyPath()), QCryptographicHash::Sha256).toHex();
    // A one-element set means every process printed the same digest, and that digest matches the
    // key left on disk.
    EXPECT_EQ(digests, std::set<std::string>{keyDigest.toStdString()});
    EXPECT_EQ(fileMode(keyPath()), mode_t{0600});
  }
}

}  // namespace
}  // namespace secret_protector
