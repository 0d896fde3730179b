#include <gtest/gtest.h>

#include "app/utils/launch_web.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/utils/qt_printers.h"

namespace {
class LaunchWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUrlLauncher([this](const QUrl& url) {
      opened << url.toString();
      return accepts;
    });
  }
  // The error text, or empty when the launch went through.
  QString launch(const QString& url) {
    try {
      base::runToCompletion(launchWeb(url));
      return {};
    } catch (const LaunchWebError& e) {
      return e.text();
    }
  }
  base::WindowScope scope;
  QStringList opened;
  bool accepts = true;
};
}  // namespace

TEST_F(LaunchWebTest, WebAddressesGoToTheSystem) {
  EXPECT_EQ(launch("https://docs.example.com/help.html#speed"), "");
  EXPECT_EQ(launch("HTTP://example.com/index.html?v=1"), "");
  EXPECT_EQ(opened, (QStringList{"https://docs.example.com/help.html#speed", "http://example.com/index.html?v=1"}));
}

TEST_F(LaunchWebTest, OtherAddressesAreRefusedWithoutOpeningAnything) {
  const struct {
    QString url;
    QString error;
  } cases[] = {
      {"file:///etc/passwd", "Could not launch file:///etc/passwd"},
      {"javascript:alert(1)", "Could not launch javascript:alert(1)"},
      {"smb://host/share", "Could not launch smb://host/share"},
      {"/usr/bin/xterm", "Could not launch /usr/bin/xterm"},
      {"https://", "Could not launch https://"},
      {"", "Could not launch "},
  };
  for (const auto& c : cases) EXPECT_EQ(launch(c.url), c.error) << c.url.toStdString();
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LaunchWebTest, RefusedLaunchRaises) {
  accepts = false;
  EXPECT_EQ(launch("https://example.com/a"), "Could not launch https://example.com/a");
  EXPECT_EQ(opened, QStringList{"https://example.com/a"});
}
