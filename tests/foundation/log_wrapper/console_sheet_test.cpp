/*
 * Tests the console sheet that Console::showConsoleLog opens over a window. The fixture shows a
 * 500 by 700 window with a button placed in the top strip the sheet leaves uncovered. Each test
 * opens the console log, finds the sheet as the parent widget of the returned screen, and waits
 * for the rise animation to end through processEventsUntil. It then checks the sheet's geometry,
 * the entries it shows, its modality and its three ways of closing. A final test checks that
 * nothing opens without a window.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console.h"
#include "foundation/log_wrapper/console_screen.h"
#include "foundation/log_wrapper/console_sheet.h"
#include "foundation/log_wrapper/log_x.h"

using log_wrapper::ConsoleScreen;
using log_wrapper::ConsoleSheet;
using log_wrapper::ConsoleStorage;

namespace {

class ConsoleSheetTest : public ::testing::Test {
 protected:
  ConsoleSheetTest() {
    // Platform output is off, so the log calls made by these tests are not printed.
    LogX::setPlatformOutput(false);
    window.resize(500, 700);
    behind = new QPushButton("behind", &window);
    behind->setGeometry(10, 5, 100, 30);  // inside the 40 units the sheet leaves uncovered
    window.show();
    // The geometry and click checks need a mapped window; a failure here is reported, but the
    // fixture still builds.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // The screen sits inside its sheet, so the sheet is the screen's parent; qobject_cast yields
  // null if that parent is not a ConsoleSheet.
  static ConsoleSheet* sheetOf(ConsoleScreen* screen) { return qobject_cast<ConsoleSheet*>(screen->parentWidget()); }

  static bool waitRisen(ConsoleSheet* sheet) {
    // Returns true once the rise ends and false if processEventsUntil gives up first, which the
    // tests assert against.
    return base::processEventsUntil([sheet] { return !sheet->isRising(); });
  }

  base::WindowScope scope;
  QWidget window;
  QPushButton* behind;
};

}  // namespace

TEST_F(ConsoleSheetTest, RisesFromTheBottomToTheWindowHeightMinus40) {
  ConsoleScreen* screen = Console::showConsoleLog(&window);
  ASSERT_NE(screen, nullptr);
  ConsoleSheet* sheet = sheetOf(screen);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->parentWidget(), &window);
  EXPECT_GE(screen->y(), 700 - 40);  // starts at the bottom edge
  ASSERT_TRUE(waitRisen(sheet));
  // After rising, the screen starts 40 units down and spans the full width: 700 minus 40 leaves
  // 660 in height.
  EXPECT_EQ(screen->geometry(), QRect(0, 40, 500, 660));
  EXPECT_EQ(screen->fontSize(), 14);
}

TEST_F(ConsoleSheetTest, OpensOverTheWholeWindowWhenAskedFromAChildAndFollowsItsSize) {
  ConsoleScreen* screen = Console::showConsoleLog(behind);
  ASSERT_NE(screen, nullptr);
  ConsoleSheet* sheet = sheetOf(screen);
  EXPECT_EQ(sheet->parentWidget(), &window);

  // Resizing the window to 600 by 300 resizes the sheet to match and the screen to 300 minus 40,
  // which is 260, with no further wait.
  window.resize(600, 300);
  EXPECT_EQ(sheet->geometry(), QRect(0, 0, 600, 300));
  EXPECT_EQ(screen->geometry(), QRect(0, 40, 600, 260));

  window.resize(600, 30);  // shorter than the gap: the sheet has no height rather than a negative one
  EXPECT_EQ(screen->geometry().height(), 0);
}

TEST_F(ConsoleSheetTest, ShowsTheWindowsEntries) {
  Console::logEnabled(true);
  LogX::e("boom", "[net]");
  ConsoleScreen* screen = Console::showConsoleLog(&window);
  // The entry logged before opening is shown at once, and the later one is appended while the
  // sheet is open.
  ASSERT_EQ(screen->rowTexts().size(), 1);
  EXPECT_TRUE(screen->rowTexts().front().endsWith(" | [Error]: [net]boom"));
  LogX::i("later");
  EXPECT_EQ(screen->rowTexts().size(), 2);
}

TEST_F(ConsoleSheetTest, IsModalAndClosesFromItsButtonTheScrimOrEscape) {
  int behindClicks = 0;
  QObject::connect(behind, &QPushButton::clicked, [&] { ++behindClicks; });

  enum class CloseBy { closeButton, scrim, escape };
  // Each way of closing gets a fresh sheet; the QPointer turns null once that sheet is deleted,
  // and this is how closing is detected.
  for (CloseBy way : {CloseBy::closeButton, CloseBy::scrim, CloseBy::escape}) {
    SCOPED_TRACE(static_cast<int>(way));
    ConsoleScreen* screen = Console::showConsoleLog(&window);
    QPointer<ConsoleSheet> sheet = sheetOf(screen);
    ASSERT_TRUE(waitRisen(sheet));

    // Input meant for the window under the sheet never reaches it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_FALSE(sheet.isNull() || sheet->isHidden());

    switch (way) {
      case CloseBy::closeButton:
        QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
        break;
      case CloseBy::scrim:
        // The strip above the sheet is scrim, even where a button of the window lies beneath.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, behind->geometry().center());
        break;
      case CloseBy::escape:
        QTest::keyClick(sheet.data(), Qt::Key_Escape);
        break;
    }
    EXPECT_TRUE(base::processEventsUntil([&] { return sheet.isNull(); }));
  }
  // None of the clicks, including the one over the button's centre, reached the button.
  EXPECT_EQ(behindClicks, 0);
}

// With no widget there is no window to cover, so null is returned.
TEST_F(ConsoleSheetTest, NoWindowOpensNothing) { EXPECT_EQ(Console::showConsoleLog(nullptr), nullptr); }
