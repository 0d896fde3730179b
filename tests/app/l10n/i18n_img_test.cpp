/*
 * Checks how I18N::img turns an img.json record into a path. Its lang, platform and env flags pick
 * a language folder, a platforms folder and file-name suffixes. Each case writes a fresh image
 * table into the temporary asset root and reloads with loadAs, because the table is read when a
 * language loads. Malformed, absent or out-of-range records must throw AssetError instead of
 * producing a path.
 */
#include <gtest/gtest.h>

#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "tests/app/l10n/l10n_test_support.h"

namespace l10n_test {
namespace {

using l10n::AssetError;
using l10n::ImgSystem;

// An ic_close record whose three flags vary per case.
Json record(int lang, int platform, int env) {
  return {{"name", "ic_close"}, {"ext", ".png"}, {"lang", lang}, {"platform", platform}, {"env", env}};
}

class ImgTest : public TestAssetsTest {
 protected:
  // Empty text tables are written beside the image table so only img.json affects the results.
  void useImgTable(const Json& img) { writeTables(Json::object(), Json::object(), Json::object(), img); }
};

TEST_F(ImgTest, PathFollowsTheRecordFlags) {
  struct Case {
    Json rec;
    Lang lang;
    ImgSystem system;
    const char* expected;
  };
  // Traced from the cases: lang 1 adds the language folder (en, cn_simplified, cn_traditional).
  // Platform 1 adds platforms/ with _i for ios and _a otherwise, env 1 adds _g after it, and env
  // alone still goes under platforms/. For example record(1,1,0) under zh_HK gives
  // cn_traditional/platforms/ic_close_a.png.
  const Case cases[] = {
      {record(0, 0, 0), Lang::en_US, ImgSystem::other, "assets/image/ic_close.png"},
      {record(1, 0, 0), Lang::en_US, ImgSystem::other, "assets/image/en/ic_close.png"},
      {record(1, 0, 0), Lang::zh_CN, ImgSystem::other, "assets/image/cn_simplified/ic_close.png"},
      {record(1, 0, 0), Lang::zh_HK, ImgSystem::ios, "assets/image/cn_traditional/ic_close.png"},
      {record(0, 1, 1), Lang::en_US, ImgSystem::other, "assets/image/platforms/ic_close_a_g.png"},
      {record(0, 1, 1), Lang::en_US, ImgSystem::ios, "assets/image/platforms/ic_close_i_g.png"},
      {record(0, 1, 0), Lang::zh_CN, ImgSystem::ios, "assets/image/platforms/ic_close_i.png"},
      {record(0, 0, 1), Lang::zh_CN, ImgSystem::other, "assets/image/platforms/ic_close_g.png"},
      {record(1, 1, 0), Lang::zh_HK, ImgSystem::other, "assets/image/cn_traditional/platforms/ic_close_a.png"},
      // Only the value 1 sets a flag.
      {record(2, 2, 2), Lang::en_US, ImgSystem::other, "assets/image/ic_close.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Rewritten and reloaded on each pass, since a changed file is not seen until the next load.
    useImgTable({{"ic_close", c.rec}});
    loadAs(c.lang);
    EXPECT_EQ(I18N::img(LangImgKey::ic_close, c.system), QString::fromUtf8(c.expected));
  }
}

TEST_F(ImgTest, ExtensionIsAppendedUnchanged) {
  useImgTable({{"ic_back", {{"name", "arrow"}, {"ext", "@2x.webp"}, {"lang", 0}, {"platform", 0}, {"env", 0}}}});
  loadAs(Lang::zh_CN);
  EXPECT_EQ(I18N::img(LangImgKey::ic_back), QStringLiteral("assets/image/arrow@2x.webp"));
}

// Throw cases are a flag given as a string, a record without ext, a record that is a bare string,
// a key absent from the table (ic_delete) and an index far past the enumeration.
TEST_F(ImgTest, MissingOrMalformedRecordIsAnAssetError) {
  Json wrongType = record(0, 0, 0);
  wrongType["lang"] = "1";
  Json noExt = record(0, 0, 0);
  noExt.erase("ext");
  useImgTable({{"ic_close", wrongType}, {"ic_back", noExt}, {"ic_edit", "ic_edit.png"}});
  loadAs(Lang::zh_CN);
  EXPECT_THROW(I18N::img(LangImgKey::ic_close), AssetError);
  EXPECT_THROW(I18N::img(LangImgKey::ic_back), AssetError);
  EXPECT_THROW(I18N::img(LangImgKey::ic_edit), AssetError);
  EXPECT_THROW(I18N::img(LangImgKey::ic_delete), AssetError);
  EXPECT_THROW(I18N::img(static_cast<LangImgKey>(5000)), AssetError);
}

// Without a load no image table is in place, so the lookup throws.
TEST_F(ImgTest, NoTableBeforeLoading) { EXPECT_THROW(I18N::img(LangImgKey::ic_close), AssetError); }

}  // namespace
}  // namespace l10n_test
