/*
 * Checks the file load and save rules of IDataOperation through CountingStore, which counts init
 * and parseJson calls and can be made to fail. loadFromFile falls back to init on a missing or
 * empty file and parses otherwise. On an unreadable or malformed file it raises and leaves the
 * loaded flag and content alone. A failed load then blocks saveToFile until a later load succeeds.
 * Saves log their failures and must leave the previous file intact.
 */
#include "foundation/extensions_wrapper/i_data_operation.h"

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

#include "foundation/base/async.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "tests/foundation/extensions_wrapper/file_test_fixture.h"

using extensions_wrapper::FileError;
using extensions_wrapper::FileReadError;
using extensions_wrapper::IDataOperation;
using extensions_wrapper::JsonFormatError;

namespace {

// A settings object that records how the base drove it.
class CountingStore : public IDataOperation {
 public:
  Json toJson() const override {
    // Lets a test make the save fail before any bytes are written; the log must carry the thrown
    // text, as "e = boom".
    if (throwOnToJson) throw std::runtime_error("boom");
    return content;
  }
  void init() override {
    ++initCalls;
    content = Json{{"defaults", true}};
  }
  void parseJson(const Json& json) override {
    ++parseCalls;
    // A strict record read: a file of the wrong shape fails the load.
    if (json.contains("broken")) throw std::runtime_error("not a record");
    content = json;
  }

  // Run the asynchronous base calls to completion so each test reads as synchronous.
  bool load(bool reload = false) { return base::runToCompletion(loadFromFile(reload)); }
  bool save() { return base::runToCompletion(saveToFile()); }

  Json content = Json::object();
  int initCalls = 0;
  int parseCalls = 0;
  bool throwOnToJson = false;
};

// Plays a store several windows write: keeps keys another window saved since this one read.
class MergingStore : public CountingStore {
 protected:
  Json mergeBeforeSave(Json content) override {
    Json merged = onDisk;
    // update overwrites matching keys, so this window's values win over onDisk while keys found
    // only on disk are kept.
    merged.update(content);
    return merged;
  }

 public:
  Json onDisk = Json::object();
};

// Makes the process unable to grow any file past `bytes`, so a write fails part-way through.
class FileSizeLimit {
 public:
  // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the process;
  // the handler is swapped before the limit drops and restored after it is raised back.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace

class DataOperationTest : public FileTestFixture {
 protected:
  void SetUp() override {
    FileTestFixture::SetUp();
    store_.setPath(pathOf("ai_cfg.json"));
  }
  CountingStore store_;
};

TEST_F(DataOperationTest, MissingFileInitsOnceAndALoadedStoreIsNotReadAgainWithoutReload) {
  // A missing file answers false but still counts as loaded, once init has filled in the defaults.
  EXPECT_FALSE(store_.load());
  EXPECT_TRUE(store_.isLoaded());
  EXPECT_EQ(store_.initCalls, 1);

  writeBytes(store_.path(), R"({"list":[1]})");
  // The store is already loaded, so the new file is not read: parseCalls stays 0 until reload is
  // passed.
  EXPECT_TRUE(store_.load());
  EXPECT_EQ(store_.initCalls, 1);
  EXPECT_EQ(store_.parseCalls, 0);

  EXPECT_TRUE(store_.load(true));
  EXPECT_EQ(store_.parseCalls, 1);
  EXPECT_EQ(store_.content, Json::parse(R"({"list":[1]})"));
}

TEST_F(DataOperationTest, EmptyFileAndEmptyObjectAreTreatedLikeAMissingFile) {
  for (const char* text : {"", "{}"}) {
    SCOPED_TRACE(text);
    CountingStore store;
    store.setPath(pathOf("x.json"));
    writeBytes(store.path(), text);
    EXPECT_FALSE(store.load());
    EXPECT_EQ(store.initCalls, 1);
    EXPECT_TRUE(store.isLoaded());
  }
}

TEST_F(DataOperationTest, ANonObjectFileRaisesAndLeavesTheLoadedFlagAsItWas) {
  writeBytes(store_.path(), "[1,2]");
  EXPECT_THROW(store_.load(), JsonFormatError);
  // The flag stays false and init is not run, so a bad file never turns into defaults.
  EXPECT_FALSE(store_.isLoaded());
  EXPECT_EQ(store_.initCalls, 0);

  writeBytes(store_.path(), R"({"a":1})");
  ASSERT_TRUE(store_.load(true));
  writeBytes(store_.path(), R"({"a":)");
  // On reload a truncated file raises too, and the content from the earlier good load stays.
  EXPECT_THROW(store_.load(true), JsonFormatError);
  EXPECT_TRUE(store_.isLoaded());
  EXPECT_EQ(store_.content, Json::parse(R"({"a":1})"));
}

TEST_F(DataOperationTest, AFileThatCannotBeReadRaisesWithoutResettingToDefaults) {
  ASSERT_TRUE(QDir().mkdir(store_.path()));
  EXPECT_THROW(store_.load(), FileReadError);
  EXPECT_FALSE(store_.isLoaded());
  EXPECT_EQ(store_.initCalls, 0);
  EXPECT_TRUE(store_.hasFailedLoad());
}

TEST_F(DataOperationTest, AfterAFailedLoadASaveDoesNotOverwriteTheUsersFile) {
  const QByteArray userBytes("{\"name\":\"caf\xe9\",\"list\":[1,2,3]}");  // Latin-1, not UTF-8
  writeBytes(store_.path(), userBytes);
  EXPECT_THROW(store_.load(), FileError);
  EXPECT_EQ(store_.initCalls, 0);

  // What a manager does next: change its in-memory copy and save it whole.
  store_.content = Json{{"list", Json::array({9})}};
  EXPECT_FALSE(store_.save());
  EXPECT_EQ(readBytes(store_.path()), userBytes);
  // The last of the two error lines is the refused save.
  ASSERT_EQ(errorLogs().size(), 2);
  EXPECT_TRUE(
      errorLogs().back().startsWith(QStringLiteral("文件写入失败：") + store_.path() + QStringLiteral(" | e = ")));

  // Once the file reads again, saving is allowed again.
  writeBytes(store_.path(), R"({"list":[1]})");
  ASSERT_TRUE(store_.load(true));
  EXPECT_FALSE(store_.hasFailedLoad());
  EXPECT_TRUE(store_.save());
}

TEST_F(DataOperationTest, ARecordThatFailsToParseKeepsTheSaveGuardClosed) {
  const QByteArray userBytes(R"({"broken":true,"list":[1,2,3]})");
  struct Case {
    const char* name;
    bool loadedBefore;
  };
  // Both a first load and a reload must close the guard when parseJson throws; the loaded flag
  // keeps whatever it was before.
  for (const Case c : {Case{"first load", false}, Case{"reload", true}}) {
    SCOPED_TRACE(c.name);
    CountingStore store;
    store.setPath(pathOf("hotkey_cfg.json"));
    if (c.loadedBefore) {
      writeBytes(store.path(), R"({"list":[1]})");
      ASSERT_TRUE(store.load());
    }
    writeBytes(store.path(), userBytes);
    EXPECT_THROW(store.load(true), std::runtime_error);
    EXPECT_EQ(store.isLoaded(), c.loadedBefore);
    EXPECT_TRUE(store.hasFailedLoad());

    store.content = Json{{"list", Json::array({9})}};
    EXPECT_FALSE(store.save());
    EXPECT_EQ(readBytes(store.path()), userBytes);
  }
}

TEST_F(DataOperationTest, SaveWritesCompactOrderedUtf8ThatLoadsBack) {
  store_.content = Json::parse(R"({"z":1,"名":"值","a":[1.0,2]})");
  EXPECT_TRUE(store_.save());
  // Keys keep insertion order (z before a), no spaces are added, 1.0 keeps its decimal point, and
  // non-ASCII text is written as raw UTF-8 rather than escaped.
  EXPECT_EQ(readBytes(store_.path()), QStringLiteral(R"({"z":1,"名":"值","a":[1.0,2]})").toUtf8());

  CountingStore other;
  other.setPath(store_.path());
  EXPECT_TRUE(other.load());
  EXPECT_EQ(other.content.dump(), store_.content.dump());
}

TEST_F(DataOperationTest, SaveFailuresAreLoggedAndKeepTheOldFile) {
  writeBytes(store_.path(), R"({"old":1})");
  store_.throwOnToJson = true;
  EXPECT_FALSE(store_.save());
  store_.throwOnToJson = false;
  store_.content = Json::array({1});
  // Content that is not an object is refused.
  EXPECT_FALSE(store_.save());
  store_.content = Json{{"bad", "\xff"}};  // the encoder rejects invalid UTF-8
  EXPECT_FALSE(store_.save());

  EXPECT_EQ(readBytes(store_.path()), QByteArray(R"({"old":1})"));
  const QStringList logs = errorLogs();
  // Each of the three failed saves logs exactly one line.
  ASSERT_EQ(logs.size(), 3);
  EXPECT_EQ(logs[0], QStringLiteral("文件写入失败：") + store_.path() + QStringLiteral(" | e = boom"));
}

TEST_F(DataOperationTest, AWriteThatFailsPartWayLeavesTheOldFileWholeAndNoLeftovers) {
  const QByteArray oldBytes(R"({"old":"settings"})");
  writeBytes(store_.path(), oldBytes);
  // 256 KiB of content against a 4096-byte limit makes the write fail well past its start.
  store_.content = Json{{"big", std::string(256 * 1024, 'x')}};
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(store_.save());
  }
  // Compared as a flag: a torn file would print kilobytes of bytes.
  EXPECT_TRUE(readBytes(store_.path()) == oldBytes);
  // Only the target remains: the failed save must leave no temporary file beside it.
  EXPECT_EQ(entriesOfDir(), QStringList{QStringLiteral("ai_cfg.json")});
  EXPECT_EQ(errorLogs().size(), 1);
}

TEST_F(DataOperationTest, MergeHookDecidesWhatIsWritten) {
  MergingStore store;
  store.setPath(store_.path());
  store.onDisk = Json{{"fromOtherWindow", 1}};
  store.content = Json{{"mine", 2}};
  EXPECT_TRUE(store.save());
  EXPECT_EQ(readBytes(store.path()), QByteArray(R"({"fromOtherWindow":1,"mine":2})"));
}
