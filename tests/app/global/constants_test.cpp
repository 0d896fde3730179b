#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "foundation/base/window_scope.h"

TEST(BuildConfig, DeliveredValuesAreTheDefaults) {
  const BuildConfig c = BuildConfig::load();
  EXPECT_EQ(c.appVersion, 4);
  EXPECT_EQ(c.appVersionName, "0.3.0");
  EXPECT_FALSE(c.testService);
  EXPECT_FALSE(c.consoleSwitch);
  EXPECT_EQ(c.jsxVersion, 20);
  EXPECT_EQ(c.jsxHost, "127.0.0.1");
  EXPECT_EQ(c.jsxPort, 61201);
  EXPECT_EQ(c.psEventPort, 61203);
  EXPECT_DOUBLE_EQ(c.mainDesignFactor, 0.7);
  EXPECT_DOUBLE_EQ(c.toolDesignFactor, 0.8);
  EXPECT_EQ(c.storeKeyText.size(), 5);
  EXPECT_EQ(c.debugWindowName, "Null");
  EXPECT_EQ(c.helpDocUrl, "https://docs.lumetra.app/help/index.html");
  EXPECT_EQ(c.autoStartPs(), c.isReleaseMode);
}

TEST(BuildConfig, OverridesFileReplacesHostsAndPortsAndBadFileIsAnError) {
  QTemporaryDir dir;
  const QString path = dir.filePath("overrides.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"jsxPort": 7001, "domainRelease": "127.0.0.1:9000", "uploadHost": "http://127.0.0.1:9100",)"
          R"( "helpDocUrl": "http://127.0.0.1:9200/help.html"})");
  f.close();
  qputenv("LUMETRA_CONFIG_OVERRIDES", path.toUtf8());
  const BuildConfig c = BuildConfig::load();
  if (!c.isReleaseMode) {
    EXPECT_EQ(c.jsxPort, 7001);
    EXPECT_EQ(decodeHostText(c.domainReleaseB64), "127.0.0.1:9000");
    EXPECT_EQ(c.extra["uploadHost"], "http://127.0.0.1:9100");
    EXPECT_EQ(c.helpDocUrl, "http://127.0.0.1:9200/help.html");

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[1,2]");
    f.close();
    EXPECT_THROW(BuildConfig::load(), std::runtime_error);
  }
  qunsetenv("LUMETRA_CONFIG_OVERRIDES");
}

TEST(Constants, DefaultNegativePromptIsByteExact) {
  const QByteArray text(GenDefaults::kDefaultNegativePrompt);
  EXPECT_TRUE(text.startsWith("easynegative, NSFW, nude, naked, porn, (worst quality:1.4)"));
  EXPECT_TRUE(text.contains("deformed pupils\xEF\xBC\x8C(deformed, distorted, disfigured:1.3),cropped, out of frame"));
  EXPECT_TRUE(text.endsWith("watermark, watermarked, text, Signature"));
  EXPECT_EQ(QString::fromUtf8(text).count(QChar(0xFF0C)), 1);
}

TEST(Constants, WebAddressesCarryTheTimeAndFollowTheLoginHost) {
  base::WindowScope window(0);
  const QString first = Constants::forgetPassword();
  QThread::msleep(3);
  EXPECT_NE(first, Constants::forgetPassword());
  EXPECT_TRUE(Constants::register_().startsWith(Constants::webUrl() + "/index.html?v="));
  Constants::setWebHostProvider([] { return QStringLiteral("https://web.example"); });
  EXPECT_TRUE(Constants::register_().startsWith("https://web.example/index.html?v="));
  EXPECT_EQ(Constants::invitation(), "https://web.example/index.html?sfrom=");
  {
    // Another window has its own login state and so its own host.
    base::WindowScope other(70);
    EXPECT_TRUE(Constants::register_().startsWith(Constants::webUrl() + "/index.html?v="));
  }
  window.makeCurrent();
  Constants::setWebHostProvider([] { return QString(); });
  EXPECT_TRUE(Constants::aboutUs().startsWith(Constants::webUrl() + "/index.html?v="));
}

TEST(GlobalConst, OfferedOperationsInOrder) {
  QStringList names;
  for (auto k : GlobalConst::aiOperateList()) names << aiOperateKeyName(k);
  EXPECT_EQ(names.join(","),
            "text_to_pic,similarity_graph,repaint,line_draft_coloring,non_destructive,expand_pic,art_fusion");
  EXPECT_EQ(aiOperateKeyFromName("ai_matting"), AIOperateKey::ai_matting);
  EXPECT_FALSE(aiOperateKeyFromName("nope"));
}
