#include "app/cloud/url_utils.h"

#include <gtest/gtest.h>

#include "app/global/build_config.h"
#include "tests/app/cloud/cloud_test_support.h"

namespace {

using cloud::UrlUtils;

class UrlUtilsTest : public cloud_test::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    // This replaces the empty token the fake account starts with, so the utilities have a base and
    // a directory to read.
    account_->token = cloud_test::tokenRecord("t", 0, "https://cdn.example/", "dd");
  }
};

TEST_F(UrlUtilsTest, TrialKeyFollowsBuildKindSystemAndUser) {
  struct Case {
    OsKind os;
    bool testService;
    QString name;
    QString dir;
    QString expected;
  };
  // Reading the first case: directory dd, then trial, then release for a build without the test
  // service, the system name, the account uuid u1, material, and the file name. A non-empty dir
  // goes before the name, and Linux maps to unknown_sys.
  const Case cases[] = {
      {OsKind::windows, false, "img.png", "", "dd/trial/release/windows/u1/material/img.png"},
      {OsKind::mac, false, "a.jpg", "in", "dd/trial/release/mac/u1/material/in/a.jpg"},
      {OsKind::windows, true, "img.png", "x/y", "dd/trial/debug/windows/u1/material/x/y/img.png"},
      {OsKind::linux, false, "img.png", "", "dd/trial/release/unknown_sys/u1/material/img.png"},
  };
  for (const Case& c : cases) {
    // The system and the build flag change within one test, so useSystem must replace the
    // registered platform on each round.
    useSystem(c.os);
    BuildConfig::mutableForTests().testService = c.testService;
    EXPECT_EQ(UrlUtils::getTrialUrl(c.name, c.dir), c.expected) << c.expected.toStdString();
  }
}

TEST_F(UrlUtilsTest, UploadAndGenerationUrlsJoinTheBaseDomain) {
  const QString key = UrlUtils::getTrialUrl("img.png", "");
  EXPECT_EQ(UrlUtils::getAIGCUploadUrl(key), "https://cdn.example/" + key);
  // The generation name gets .png appended after the base.
  EXPECT_EQ(UrlUtils::getAIGCGenerationUrl("out_1"), "https://cdn.example/out_1.png");
  // The suffix is appended as it stands, even twice.
  EXPECT_EQ(UrlUtils::getAIGCGenerationUrl("out_1.png"), "https://cdn.example/out_1.png.png");
}

TEST_F(UrlUtilsTest, ToolWindowFormsReadTheStoredLoginRecord) {
  useSystem(OsKind::windows);
  // No stored login: both answer the empty text, never a key under the window's own token.
  EXPECT_EQ(UrlUtils::getAIGCUploadUrl("k", true), "");
  EXPECT_EQ(UrlUtils::getTrialUrl("img.png", "", true), "");

  // Once a stored login exists, the tool-window forms read its base and directory instead of the
  // window's token.
  account_->storedLogin = cloud_test::tokenRecord("s", 0, "https://sub.example/", "sd");
  EXPECT_EQ(UrlUtils::getAIGCUploadUrl("k", true), "https://sub.example/k");
  EXPECT_EQ(UrlUtils::getTrialUrl("img.png", "", true), "sd/trial/release/windows/u1/material/img.png");
}

}  // namespace
