/*
 * Checks the shipped language tables, image table, state-view pictures and bundled font against
 * the key enumerations. Text tables are read straight from the assets through AssetX. Lookup tests
 * switch each language in with reloadLang on the current window and then watch the console log for
 * misses. Image records are resolved for both systems and each picture must load from the Qt
 * resources. Key names are pinned to the enumeration so table keys and code names stay in step.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QRegularExpression>

#include "app/assets/app_fonts.h"
#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "tests/app/l10n/l10n_test_support.h"

namespace l10n_test {
namespace {

using l10n::ImgSystem;
using l10n::LangExtension;

// The three languages that have bundled tables; every per-language test loops over these in this
// order, so en_US is the last one loaded.
const Lang kLangs[] = {Lang::zh_CN, Lang::zh_HK, Lang::en_US};

// Builds the asset path from the language code, e.g. en_US reads lang/en_US.json through
// AssetX::jsonPath.
Json bundledTable(Lang lang) {
  return AssetX::readJson(
      AssetX::jsonPath(QStringLiteral("lang/") + LangExtension::code(lang) + QStringLiteral(".json")));
}

// Keys whose identifier carries a trailing underscore to dodge a keyword (delete_, register_, or_)
// map to the bare word, while continue_ keeps its underscore. nullopt and the index equal to the
// value count (358, one past the last) give an empty name, and fromName must invert name for every
// key.
TEST(KeyNames, NamesMatchTheTablesAndSurviveKeywordRenames) {
  EXPECT_EQ(l10n::LangKeyExtension::values().size(), 358u);
  EXPECT_EQ(l10n::LangImgKeyExtension::values().size(), 81u);
  EXPECT_EQ(l10n::LangKeyExtension::name(LangKey::delete_), QStringLiteral("delete"));
  EXPECT_EQ(l10n::LangKeyExtension::name(LangKey::register_), QStringLiteral("register"));
  EXPECT_EQ(l10n::LangKeyExtension::name(LangKey::or_), QStringLiteral("or"));
  EXPECT_EQ(l10n::LangKeyExtension::name(LangKey::continue_), QStringLiteral("continue_"));
  EXPECT_EQ(l10n::LangKeyExtension::name(std::nullopt), QString());
  EXPECT_EQ(l10n::LangKeyExtension::name(static_cast<LangKey>(358)), QString());
  EXPECT_EQ(l10n::LangImgKeyExtension::name(LangImgKey::passwordHide), QStringLiteral("passwordHide"));
  EXPECT_EQ(l10n::LangImgKeyExtension::name(static_cast<LangImgKey>(81)), QString());
  for (LangKey key : l10n::LangKeyExtension::values()) {
    EXPECT_EQ(l10n::LangKeyExtension::fromName(l10n::LangKeyExtension::name(key)), key);
  }
}

// Needs a prepared window because lookups and reloads act on the current window's state.
class BundledAssetsTest : public WindowTest {};

// Every table must hold the same keys as the enumeration, each with a non-empty string value.
TEST_F(BundledAssetsTest, EveryTableHoldsExactlyTheKeysAsTexts) {
  const Json zhCn = bundledTable(Lang::zh_CN);
  for (Lang lang : kLangs) {
    SCOPED_TRACE(LangExtension::code(lang).toStdString());
    const Json table = bundledTable(lang);
    ASSERT_TRUE(table.is_object());
    std::vector<std::string> names;
    for (const auto& [name, value] : table.items()) {
      names.push_back(name);
      EXPECT_TRUE(value.is_string() && !value.get<std::string>().empty()) << name;
    }
    std::vector<std::string> expected;
    for (LangKey key : l10n::LangKeyExtension::values())
      expected.push_back(l10n::LangKeyExtension::name(key).toStdString());
    // Names are compared in the order items() yields them against the enumeration's value order,
    // so a missing, extra or misplaced key fails here.
    EXPECT_EQ(names, expected);

    // A translation fills exactly the placeholders the Chinese text has; "xxx" keys take one.
    for (const auto& name : expected) {
      // value(name, "") turns an absent key into an empty text, so its placeholder count is zero
      // instead of the lookup throwing.
      const QString text = QString::fromStdString(table.value(name, ""));
      EXPECT_EQ(text.count(QStringLiteral("%s")),
                QString::fromStdString(zhCn.value(name, "")).count(QStringLiteral("%s")))
          << name;
      if (QString::fromStdString(name).contains(QStringLiteral("xxx"))) {
        EXPECT_TRUE(text.contains(QStringLiteral("%s"))) << name;
      }
    }
  }
}

// A clean error log after looking up every key shows no key falls through to a logged miss in any
// bundled language.
TEST_F(BundledAssetsTest, LookupsNeverMissInAnyLanguage) {
  for (Lang lang : kLangs) {
    run(I18N::reloadLang(LangExtension::code(lang)));
    // Cleared after the reload so only misses from this language's lookups are counted.
    log_wrapper::ConsoleStorage::shared().clear();
    for (LangKey key : l10n::LangKeyExtension::values()) I18N::text(key);
    EXPECT_TRUE(errorLogs().isEmpty()) << errorLogs().join('\n').toStdString();
  }
  // Runs after the loop, so the English table is current; the inner textFormat result becomes the
  // value filled into the outer text.
  EXPECT_EQ(I18N::textFormat(LangKey::ai_sorting_time, I18N::textFormat(LangKey::xxx_min, QStringLiteral("3"))),
            QStringLiteral("Queued, about 3 min"));
}

// img.json needs one record per image key, each record's "name" must equal its key name, and both
// system variants must resolve to a loadable picture.
TEST_F(BundledAssetsTest, EveryImageRecordHasItsPictureInTheResources) {
  const Json img = AssetX::readJson(QStringLiteral("assets/json/lang/img.json"));
  ASSERT_EQ(img.size(), l10n::LangImgKeyExtension::values().size());
  for (Lang lang : kLangs) {
    run(I18N::reloadLang(LangExtension::code(lang)));
    for (LangImgKey key : l10n::LangImgKeyExtension::values()) {
      EXPECT_EQ(img.at(l10n::LangImgKeyExtension::name(key).toStdString()).at("name"),
                l10n::LangImgKeyExtension::name(key).toStdString());
      for (ImgSystem system : {ImgSystem::ios, ImgSystem::other}) {
        const QString location = AssetX::location(I18N::img(key, system));
        // Stops at the first path outside the resource tree, since loading it as a QImage would
        // prove nothing.
        ASSERT_TRUE(location.startsWith(QStringLiteral(":/assets/image/"))) << location.toStdString();
        EXPECT_FALSE(QImage(location).isNull()) << location.toStdString();
      }
    }
  }
}

// These pictures are looked up by file name through imagePath rather than through an image key, so
// they get their own existence check.
TEST_F(BundledAssetsTest, StateViewPicturesNamedByPathExist) {
  for (const char* name : {"loading_empty", "loading_error", "loading_timeout", "loading_error_btn_bg"}) {
    const QString path = AssetX::location(AssetX::imagePath(QString::fromUtf8(name) + QStringLiteral(".png")));
    EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
  }
}

// registerAppFonts returns the families it registered; the family constant must then resolve,
// through substitution and QFontInfo, to the registered "Comic Neue".
TEST(AppFonts, ComicNeueRegistersFromTheResources) {
  const QStringList families = app_assets::registerAppFonts();
  EXPECT_TRUE(families.contains(QStringLiteral("Comic Neue"))) << families.join(", ").toStdString();
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/fonts/ComicNeue-Regular.otf")));
  // Qt keeps substitutions in lower case.
  EXPECT_EQ(QFont::substitute(QString::fromLatin1(app_assets::kComicNeueFamily)).toLower(),
            QStringLiteral("comic neue"));
  EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(app_assets::kComicNeueFamily))).family(), QStringLiteral("Comic Neue"));
}

}  // namespace
}  // namespace l10n_test
