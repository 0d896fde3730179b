/*
 * Checks the StringExtensions file and path helpers against a temporary folder. writeFile creates
 * at most one missing folder level and logs any failure. The readers tell a missing file from one
 * that exists but cannot be read or decoded, and the JSON reader accepts only objects. The URL
 * helpers pick a file name out of a download address, and the asynchronous helpers are run to
 * completion by the wrappers below.
 */
#include "foundation/extensions_wrapper/string_extensions.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "foundation/base/async.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "tests/foundation/extensions_wrapper/file_test_fixture.h"

using extensions_wrapper::FileReadError;
using extensions_wrapper::JsonFormatError;
using extensions_wrapper::StringExtensions;

namespace {

// Each wrapper runs the asynchronous helper to completion so the tests can compare its result
// directly.
bool writeFile(const QString& path, const QString& content) {
  return base::runToCompletion(StringExtensions::writeFile(path, content));
}
QString readString(const QString& path) { return base::runToCompletion(StringExtensions::readFromFileAsString(path)); }
Json readJson(const QString& path) { return base::runToCompletion(StringExtensions::readFromFileAsJson(path)); }

}  // namespace

class StringExtensionsTest : public FileTestFixture {};

TEST_F(StringExtensionsTest, WriteFileCreatesOneMissingFolderLevelAndReplacesTheContent) {
  const QString path = pathOf("Usr/cfg.json");
  EXPECT_TRUE(writeFile(path, QStringLiteral("第一版 first version that is longer")));
  EXPECT_TRUE(writeFile(path, QStringLiteral("第二版")));
  // The shorter second write must replace the whole file, with no tail of the first version left.
  EXPECT_EQ(readBytes(path), QStringLiteral("第二版").toUtf8());
  EXPECT_TRUE(errorLogs().isEmpty());
}

TEST_F(StringExtensionsTest, WriteFileTwoMissingLevelsDeepLogsAndAnswersFalse) {
  const QString path = pathOf("a/b/cfg.json");
  EXPECT_FALSE(writeFile(path, QStringLiteral("{}")));
  // Nothing is created on failure, not even the first missing folder.
  EXPECT_FALSE(QFileInfo::exists(pathOf("a")));
  ASSERT_EQ(errorLogs().size(), 1);
  EXPECT_TRUE(errorLogs().front().startsWith(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ")));
}

TEST_F(StringExtensionsTest, WriteFileOntoADirectoryLogsAndAnswersFalse) {
  ASSERT_TRUE(QDir().mkdir(pathOf("taken")));
  EXPECT_FALSE(writeFile(pathOf("taken"), QStringLiteral("{}")));
  EXPECT_TRUE(QFileInfo(pathOf("taken")).isDir());
  EXPECT_EQ(errorLogs().size(), 1);
}

TEST_F(StringExtensionsTest, ReadFromFileAsStringTellsMissingFromPresent) {
  // A missing file reads as a null QString, with nothing logged.
  EXPECT_EQ(readString(pathOf("missing.json")), QString());
  writeBytes(pathOf("cn.txt"), QStringLiteral("你好 world").toUtf8());
  EXPECT_EQ(readString(pathOf("cn.txt")), QStringLiteral("你好 world"));
  EXPECT_TRUE(errorLogs().isEmpty());
}

TEST_F(StringExtensionsTest, AnExistingFileThatCannotBeReadOrDecodedIsAnErrorNotAMissingFile) {
  // Root reads through any mode bits, so the unreadable case is a directory standing at the path.
  ASSERT_TRUE(QDir().mkdir(pathOf("dir.json")));
  writeBytes(pathOf("bad.json"), QByteArray("{\"a\": \"\xff\xfe\"}"));

  for (const QString& path : {pathOf("dir.json"), pathOf("bad.json")}) {
    SCOPED_TRACE(path.toStdString());
    log_wrapper::ConsoleStorage::shared().clear();
    EXPECT_THROW(readString(path), FileReadError);
    EXPECT_THROW(readJson(path), FileReadError);
    // Each path raises once per reader, and both failures are logged; the first line carries the
    // string reader's prefix.
    ASSERT_EQ(errorLogs().size(), 2);
    EXPECT_TRUE(errorLogs().front().startsWith(QStringLiteral("ReadFromFileAsString 操作失败：") + path +
                                               QStringLiteral(" | e = ")));
  }
}

TEST_F(StringExtensionsTest, ReadFromFileAsJsonAcceptsOnlyObjects) {
  struct Case {
    const char* text;
    bool isObject;
  };
  const Case cases[] = {{"{}", true},       {"{\"b\":1,\"a\":[2]}", true},
                        {"[1,2]", false},   {"null", false},
                        {"{\"a\":", false}, {"  ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeBytes(pathOf("x.json"), c.text);
    if (c.isObject) {
      EXPECT_EQ(readJson(pathOf("x.json")).dump(), Json::parse(c.text).dump());
    } else {
      EXPECT_THROW(readJson(pathOf("x.json")), JsonFormatError);
    }
  }
  writeBytes(pathOf("empty.json"), "");
  EXPECT_EQ(readJson(pathOf("empty.json")), Json::object());
  EXPECT_EQ(readJson(pathOf("missing.json")), Json::object());
}

TEST_F(StringExtensionsTest, GetNativePathMakesTheFolderUnderTheAppDataDirectory) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString path = base::runToCompletion(StringExtensions::getNativePath(QStringLiteral("Usr")));
  // The folder name is appended to the app data location with a slash, and the folder is created.
  EXPECT_EQ(path, base + QStringLiteral("/Usr"));
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(StringExtensionsTest, NewDirCreatesAncestorsAndLeavesAnythingExistingAlone) {
  const QString nested = pathOf("a/b/c");
  EXPECT_EQ(StringExtensions::NewDir(nested), nested);
  EXPECT_TRUE(QFileInfo(nested).isDir());

  writeBytes(pathOf("file"), "keep");
  // An existing file at the path is neither replaced nor touched, and the path is returned as
  // given.
  EXPECT_EQ(StringExtensions::NewDir(pathOf("file")), pathOf("file"));
  EXPECT_EQ(readBytes(pathOf("file")), QByteArray("keep"));
  EXPECT_TRUE(StringExtensions::Exist(pathOf("file")));
  EXPECT_FALSE(StringExtensions::Exist(pathOf("nothing")));
}

TEST(GetUrlFileName, CutsTheLastQueryThenTakesTheLastSegment) {
  // The cut is at the last '?', so x.zip?u=a/b?c=d keeps x.zip?u=a/b, whose last segment is b.
  const std::pair<const char*, const char*> cases[] = {
      {"https://cdn.example.com/dl/Setup_2.1.exe?sig=ab/cd&t=1", "Setup_2.1.exe"},
      {"https://cdn.example.com/dl/Setup.exe", "Setup.exe"},
      {"Setup.exe", "Setup.exe"},
      {"https://cdn.example.com/dl/", ""},
      {"https://h/x.zip?u=a/b?c=d", "b"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(StringExtensions::getUrlFileName(url), QString(name)) << url;
}

TEST(SafeFileNameFromUrl, KeepsPlainNamesAndRejectsAnythingThatLeavesTheFolder) {
  // The query is dropped, while non-ASCII characters and spaces stay in the name.
  EXPECT_EQ(StringExtensions::safeFileNameFromUrl("https://h/dl/Lumetra_1.2.exe?t=a/b"), QString("Lumetra_1.2.exe"));
  EXPECT_EQ(StringExtensions::safeFileNameFromUrl("https://h/dl/名字 v2.zip"), QString("名字 v2.zip"));

  // Rejected: no name, dot-only names, a name with a trailing space, backslash separators, a drive
  // colon, control characters and an empty address.
  const char* rejected[] = {"https://h/dl/",
                            "https://h/dl/.",
                            "https://h/dl/..",
                            "https://h/dl/..?next=/x",
                            "https://h/dl/.. ",
                            "https://h/dl/...",
                            "https://h/dl/..\\..\\evil.exe",
                            "https://h/dl/C:evil.exe",
                            "https://h/dl/a\tb.exe",
                            "https://h/dl/a\x7f.exe",
                            ""};
  for (const char* url : rejected) EXPECT_EQ(StringExtensions::safeFileNameFromUrl(url), std::nullopt) << url;
}
