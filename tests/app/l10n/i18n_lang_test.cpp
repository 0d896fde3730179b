/*
 * Checks how the current language is picked from the stored "lang" preference, loaded, changed and
 * kept per window. initCurrentLang reads the store and LoadLangCfg then loads the matching table,
 * so they run in that order. setLang persists the choice while reloadLang does not, and both send
 * an UpdateLang event. Each WindowScope keeps its own language and table, and makeCurrent switches
 * which one lookups use.
 */
#include <gtest/gtest.h>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/l10n/l10n_test_support.h"

namespace l10n_test {
namespace {

// Writes the code under "lang" in the SP store and waits for the write to finish.
void storeLang(const QString& code) {
  run(services_factory::of<storage_wrapper::SP>().set(QStringLiteral("lang"), code));
}

// Counts UpdateLang events that reach the current window.
class UpdateLangCounter {
 public:
  // Subscribes on construction and cancels in the destructor so the handler capturing this cannot
  // run after the counter is gone.
  UpdateLangCounter()
      : subscription_(event_wrapper::registerGlobalEvent<UpdateLang>([this](const UpdateLang&) { ++count; })) {}
  ~UpdateLangCounter() { subscription_.cancel(); }
  // Pumps the event loop until n events are counted and returns what processEventsUntil reports,
  // so the caller can assert delivery.
  bool waitFor(int n) {
    return base::processEventsUntil([this, n] { return count >= n; });
  }
  int count = 0;

 private:
  event_wrapper::Subscription subscription_;
};

class LangTest : public WindowTest {};

// SetUp deletes the preferences file, so nothing is stored; Chinese is then chosen and its table
// is the default table object itself.
TEST_F(LangTest, NothingStoredGivesChineseWithTheDefaultTableAsCurrent) {
  run(I18N::initCurrentLang());
  EXPECT_EQ(I18N::currentLang(), Lang::zh_CN);
  run(I18N::LoadLangCfg());
  ASSERT_NE(I18N::currentTable(), nullptr);
  EXPECT_EQ(I18N::currentTable(), I18N::defaultTable());
  EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("取消"));
}

TEST_F(LangTest, StoredEntryChoosesTheLanguage) {
  struct Case {
    const char* stored;
    Lang expected;
    const char* cancelText;
  };
  // Codes match exactly: an empty entry, "en" and the upper-case "EN_US" all fall back to zh_CN.
  const Case cases[] = {
      {"zh_CN", Lang::zh_CN, "取消"}, {"zh_HK", Lang::zh_HK, "取消"}, {"en_US", Lang::en_US, "Cancel"},
      {"", Lang::zh_CN, "取消"},      {"en", Lang::zh_CN, "取消"},    {"EN_US", Lang::zh_CN, "取消"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    storeLang(QString::fromUtf8(c.stored));
    run(I18N::initCurrentLang());
    run(I18N::LoadLangCfg());
    EXPECT_EQ(I18N::currentLang(), c.expected);
    EXPECT_EQ(I18N::text(LangKey::cancel), QString::fromUtf8(c.cancelText));
    // Only Chinese shares the default table pointer; every other language loads a table of its
    // own.
    EXPECT_EQ(I18N::currentTable() == I18N::defaultTable(), c.expected == Lang::zh_CN);
  }
}

TEST_F(LangTest, SetLangIsReadBackByTheNextWindow) {
  // Created before setLang so the UpdateLang it causes is counted.
  UpdateLangCounter updates;
  run(I18N::initCurrentLang());
  run(I18N::LoadLangCfg());
  run(I18N::setLang(Lang::en_US));
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);
  EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("Cancel"));
  EXPECT_TRUE(updates.waitFor(1));
  EXPECT_EQ(storeEntries().value("lang", ""), "en_US");

  // The main window restarts: a new window reads the same preferences file.
  scope.reset();
  scope = std::make_unique<base::WindowScope>();
  prepareWindow();
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);  // the untouched initial value
  EXPECT_EQ(I18N::currentTable(), nullptr);
  run(I18N::initCurrentLang());
  run(I18N::LoadLangCfg());
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);
  EXPECT_EQ(I18N::text(LangKey::confirm), QStringLiteral("OK"));
}

// reloadLang switches language, logs a debug line and emits UpdateLang, but leaves no "lang" entry
// either on disk or in the SP cache.
TEST_F(LangTest, ReloadLangFollowsWithoutWritingTheStore) {
  UpdateLangCounter updates;
  run(I18N::initCurrentLang());
  run(I18N::LoadLangCfg());
  run(I18N::reloadLang(QStringLiteral("zh_HK")));
  EXPECT_EQ(I18N::currentLang(), Lang::zh_HK);
  EXPECT_EQ(I18N::text(LangKey::setting), QStringLiteral("設定"));
  EXPECT_TRUE(updates.waitFor(1));
  EXPECT_TRUE(debugLogs().contains(QStringLiteral("重新加载语言:zh_HK")));
  EXPECT_FALSE(storeEntries().contains("lang"));
  EXPECT_EQ(services_factory::of<storage_wrapper::SP>().get<QString>(QStringLiteral("lang")), std::nullopt);

  // "change_lang" without a language reloads Chinese.
  run(I18N::reloadLang(QString()));
  EXPECT_EQ(I18N::currentLang(), Lang::zh_CN);
  EXPECT_TRUE(updates.waitFor(2));
}

// The tool window (constructed with 60) becomes current, gets its own store and switches to
// English, while the main window stays Chinese.
TEST_F(LangTest, WindowsKeepTheirOwnLanguage) {
  run(I18N::initCurrentLang());
  run(I18N::LoadLangCfg());
  base::WindowScope tool(60);
  prepareWindow();
  run(I18N::initCurrentLang());
  run(I18N::LoadLangCfg());
  run(I18N::reloadLang(QStringLiteral("en_US")));
  EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("Cancel"));
  // makeCurrent returns the scope that was current before, which is restored afterwards so
  // teardown sees the tool window.
  base::WindowScope* toolScope = scope->makeCurrent();
  EXPECT_EQ(I18N::text(LangKey::cancel), QStringLiteral("取消"));
  toolScope->makeCurrent();
}

// getLangPath gives the language folder name that the language-flagged image paths also use.
TEST_F(LangTest, LangPathFollowsTheLanguage) {
  const std::pair<Lang, const char*> cases[] = {
      {Lang::zh_CN, "cn_simplified"}, {Lang::zh_HK, "cn_traditional"}, {Lang::en_US, "en"}};
  for (const auto& [lang, folder] : cases) {
    run(I18N::reloadLang(l10n::LangExtension::code(lang)));
    EXPECT_EQ(I18N::getLangPath(), QString::fromUtf8(folder));
  }
}

}  // namespace
}  // namespace l10n_test
