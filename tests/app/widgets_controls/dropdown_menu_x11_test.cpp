// The dropdown menu on a real X server without a compositing manager, where a window's transparent
// pixels show black instead of what lies beneath. The test program runs itself again under xvfb-run
// on the xcb platform, opens the menu there and takes the screen as the X server shows it.
#include <gtest/gtest.h>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "foundation/base/async.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {

constexpr char kShotVariable[] = "LUMETRA_TEST_X11_MENU_SHOT";

class DropdownMenuX11Test : public widgets_test::WidgetTest {};

}  // namespace

// The part that runs under the X server; it does nothing in the ordinary run.
TEST_F(DropdownMenuX11Test, ScreenWithTheOpenMenu) {
  const QString shot = qEnvironmentVariable(kShotVariable);
  if (shot.isEmpty()) GTEST_SKIP() << "runs only under the X server the test below starts";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QWidget page;
  page.setAutoFillBackground(true);
  QPalette palette = page.palette();
  palette.setColor(QPalette::Window, Qt::white);
  page.setPalette(palette);
  page.setGeometry(0, 0, 500, 500);
  auto* button = new DropdownBtn({"a", "b", "c"}, 300, 44, 250, {}, QStringLiteral("a"), &page);
  button->move(100, 40);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // The page must be on the screen before the menu opens over it.
  base::processEventsUntil([] { return false; }, 300);

  button->showMenu();
  DropdownMenu* menu = button->menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  base::processEventsUntil([] { return false; }, 300);
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_TRUE(screen.save(shot));
  // Where the menu's window and its box are, for the check.
  QFile where(shot + ".rects");
  ASSERT_TRUE(where.open(QIODevice::WriteOnly));
  const QRect window = menu->geometry();
  const QRect box = menu->boxRect().translated(window.topLeft());
  where.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                  .arg(window.x())
                  .arg(window.y())
                  .arg(window.width())
                  .arg(window.height())
                  .arg(box.x())
                  .arg(box.y())
                  .arg(box.width())
                  .arg(box.height())
                  .toUtf8());
}

TEST_F(DropdownMenuX11Test, TheShadowShowsThePageBeneathWithoutACompositingManager) {
  if (!qEnvironmentVariableIsEmpty(kShotVariable)) GTEST_SKIP() << "the part under the X server";
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString shot = dir.filePath(QStringLiteral("screen.png"));
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QString::fromLatin1(kShotVariable), shot);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x600x24"),
                        QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=DropdownMenuX11Test.ScreenWithTheOpenMenu")});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
  const QImage screen(shot);
  ASSERT_FALSE(screen.isNull()) << output.toStdString();
  QFile where(shot + ".rects");
  ASSERT_TRUE(where.open(QIODevice::ReadOnly));
  const QStringList n = QString::fromUtf8(where.readAll()).split(u' ');
  ASSERT_EQ(n.size(), 8);
  const QRect window(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
  const QRect box(n[4].toInt(), n[5].toInt(), n[6].toInt(), n[7].toInt());
  ASSERT_GT(window.height(), box.height());

  // The box itself is the menu's dark fill.
  EXPECT_LT(qGray(screen.pixel(box.center())), 100);
  // Around it the soft shadow lies on the white page: light, never black, and fading away from the box.
  const int x = box.center().x();
  const QPoint nearBox(x, box.bottom() + 2);
  const QPoint farOut(x, window.bottom() - 1);
  EXPECT_GT(qGray(screen.pixel(farOut)), 220) << "the shadow's outer edge";
  EXPECT_GT(qGray(screen.pixel(nearBox)), 150) << "the shadow next to the box";
  EXPECT_LE(qGray(screen.pixel(nearBox)), qGray(screen.pixel(farOut)));
  const QPoint beside(window.left() + 1, box.center().y());
  EXPECT_GT(qGray(screen.pixel(beside)), 220) << "beside the box";
}
