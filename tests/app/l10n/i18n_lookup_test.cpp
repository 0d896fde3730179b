/*
 * Checks text lookup against small tables written into the temporary asset root. A key missing
 * from the current table falls back to the default Chinese table and then to the key's own name,
 * logging an error for every miss. Escaped line breaks are unescaped and textFormat fills every
 * placeholder. Non-string entries throw AssetError, and a damaged table fails the load while
 * leaving the language, the texts and the store unchanged.
 */
#include <gtest/gtest.h>
#include <QFile>

#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "tests/app/l10n/l10n_test_support.h"

namespace l10n_test {
namespace {

using l10n::AssetError;

class LookupTest : public TestAssetsTest {
 protected:
  void SetUp() override {
    TestAssetsTest::SetUp();
    // The zh_CN table is the default; zh_HK holds only cancel and en_US lacks confirm. The JSON
    // holds a literal backslash-n that lookup must turn into a line break.
    writeTables({{"cancel", "取消"}, {"confirm", "确定"}, {"tip", "第一行\\n第二行"}, {"xxx_hour", "%s 与 %s"}},
                {{"cancel", "取消"}}, {{"cancel", "Cancel"}, {"tip", "one\\ntwo\\n"}, {"xxx_hour", "%s and %s"}});
  }
  // The exact error-log text expected for a miss, followed by the key name.
  static QString missText(const QString& name) { return QStringLiteral("未定义多语言字符串: ") + name; }
};

// confirm is absent from English, so it is served from Chinese; three lookups give three error
// lines. textSpecial with an unknown name returns that name.
TEST_F(LookupTest, MissingTextFallsBackToChineseThenNameAndLogsEveryMiss) {
  loadAs(Lang::en_US);
  log_wrapper::ConsoleStorage::shared().clear();

  EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("Cancel"));
  EXPECT_TRUE(errorLogs().isEmpty());

  for (int i = 0; i < 3; ++i) EXPECT_EQ(I18N::text(LangKey::confirm), QStringLiteral("确定"));
  EXPECT_EQ(I18N::textSpecial(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
  EXPECT_EQ(errorLogs(),
            QStringList({missText("confirm"), missText("confirm"), missText("confirm"), missText("no_such_key")}));
}

// In Chinese the current table is the default one, so a miss is logged once per lookup rather than
// once per table searched.
TEST_F(LookupTest, MissUnderChineseLogsOncePerLookup) {
  loadAs(Lang::zh_CN);
  log_wrapper::ConsoleStorage::shared().clear();
  EXPECT_EQ(I18N::text(LangKey::back), QStringLiteral("back"));
  EXPECT_EQ(I18N::text(LangKey::back), QStringLiteral("back"));
  EXPECT_EQ(errorLogs(), QStringList({missText("back"), missText("back")}));
}

TEST_F(LookupTest, EscapedLineBreaksBecomeLineBreaks) {
  loadAs(Lang::en_US);
  EXPECT_EQ(I18N::text(LangKey::tip), QStringLiteral("one\ntwo\n"));
  // zh_HK lacks tip, so the unescaping is checked on text taken from the default table.
  loadAs(Lang::zh_HK);  // through the fallback as well
  EXPECT_EQ(I18N::text(LangKey::tip), QStringLiteral("第一行\n第二行"));
}

// Every %s receives the same value, so "2" gives "2 and 2"; text without a placeholder is returned
// unchanged.
TEST_F(LookupTest, TextFormatFillsEveryPlaceholder) {
  loadAs(Lang::en_US);
  EXPECT_EQ(I18N::textFormat(LangKey::xxx_hour, QStringLiteral("2")), QStringLiteral("2 and 2"));
  // A value that itself holds the placeholder is put in literally, not expanded again.
  EXPECT_EQ(I18N::textFormat(LangKey::xxx_hour, QStringLiteral("%s")), QStringLiteral("%s and %s"));
  EXPECT_EQ(I18N::textFormat(LangKey::cancel, QStringLiteral("x")), QStringLiteral("Cancel"));
}

TEST_F(LookupTest, NonTextEntryIsAnAssetError) {
  // A number, a null and an array all throw instead of falling back; confirm is absent from
  // English and an array in Chinese, so the fallback path throws too.
  writeTables({{"cancel", "取消"}, {"confirm", Json::array({"确定"})}}, Json::object(),
              {{"cancel", 7}, {"back", nullptr}});
  loadAs(Lang::en_US);
  EXPECT_THROW(I18N::text(LangKey::cancel), AssetError);
  EXPECT_THROW(I18N::text(LangKey::back), AssetError);
  EXPECT_THROW(I18N::text(LangKey::confirm), AssetError);  // found only in the default table
}

// No table is loaded yet: currentLang still reads en_US, each key returns its name and an index
// past the enumeration returns an empty string.
TEST_F(LookupTest, BeforeLoadingEveryTextIsItsName) {
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);
  EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("cancel"));
  EXPECT_EQ(I18N::text(LangKey::delete_), QStringLiteral("delete"));
  EXPECT_EQ(I18N::text(static_cast<LangKey>(100000)), QString());
}

// zh_HK.json is overwritten with truncated JSON and then with a top-level array; each setLang
// throws and nothing changes. A deleted file makes reloadLang throw as well.
TEST_F(LookupTest, DamagedTableFailsTheLoadAndKeepsTheLanguage) {
  loadAs(Lang::en_US);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {{"not JSON", "{\"cancel\": "}, {"not an object", "[\"Cancel\"]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(root.filePath(QStringLiteral("assets/json/lang/zh_HK.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    file.close();
    EXPECT_THROW(run(I18N::setLang(Lang::zh_HK)), AssetError);
    EXPECT_EQ(I18N::currentLang(), Lang::en_US);
    EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("Cancel"));
    EXPECT_FALSE(storeEntries().contains("lang"));
  }
  QFile::remove(root.filePath(QStringLiteral("assets/json/lang/zh_HK.json")));
  EXPECT_THROW(run(I18N::reloadLang(QStringLiteral("zh_HK"))), AssetError);
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);
}

}  // namespace
}  // namespace l10n_test
