/*
 * Drives a real ConsoleScreen over the shared ConsoleStorage, logging through LogX and then
 * reading back row texts, button effects, the clipboard, scroll positions and painted pixels. Each
 * open() builds a fresh screen with shortened long-press and Copied timings. A test can therefore
 * reopen it to check what carries over: the entries, kept in the store, do, while the font size,
 * reset to 14, does not. The row layout tests rely on the list's inner margin being the font size
 * minus 2, and on a 12-pixel gap on each side of a one-pixel separator.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_log_list.h"
#include "foundation/log_wrapper/console_screen.h"
#include "foundation/log_wrapper/log_x.h"

using log_wrapper::ConsoleLogList;
using log_wrapper::ConsoleScreen;
using log_wrapper::ConsoleStorage;
using log_wrapper::ConsoleTiming;
using log_wrapper::LogItem;
using log_wrapper::LogItemType;
namespace theme = log_wrapper::console_theme;

namespace {

// A 20 ms long press and a 50 ms Copied message keep the waits short; scrollAnimationMs keeps its
// default, which the scroll test checks as 300.
ConsoleTiming fastTiming() {
  ConsoleTiming timing;
  timing.longPressMs = 20;
  timing.copiedMessageMs = 50;
  return timing;
}

class ConsoleScreenTest : public ::testing::Test {
 protected:
  ConsoleScreenTest() {
    LogX::setPlatformOutput(false);
    store.enabled = true;
  }

  ConsoleScreen& open(QSize size = {400, 600}) {
    // Replacing the pointer destroys any previous screen, so each open starts from a new widget
    // reading the same store.
    screen = std::make_unique<ConsoleScreen>(store, nullptr, fastTiming());
    screen->resize(size);
    screen->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    return *screen;
  }

  ConsoleLogList& list() { return *screen->list(); }
  QScrollBar& bar() { return *screen->list()->verticalScrollBar(); }

  static void click(QAbstractButton* button, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(button, Qt::LeftButton);
  }

  base::WindowScope scope;
  ConsoleStorage& store = ConsoleStorage::shared();
  std::unique_ptr<ConsoleScreen> screen;
};

void logMany(int count) {
  for (int i = 0; i < count; ++i) LogX::i(QString("entry %1").arg(i));
}

}  // namespace

TEST(ConsoleRowFormat, TimeLabelAndColourFollowTheLevel) {
  struct Case {
    LogItemType level;
    QString text;
    QRgb colour;
  };
  // A fixed time keeps the label exact: 9:05:03 prints with leading zeros as 09:05:03.
  const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 3));
  const std::vector<Case> cases = {
      {LogItemType::error, "09:05:03 | [Error]: disk full", theme::kErrorColor},
      {LogItemType::warn, "09:05:03 | [Warn]: disk full", theme::kWarnColor},
      {LogItemType::info, "09:05:03 | [Info]: disk full", theme::kInfoColor},
      {LogItemType::debug, "09:05:03 | [Debug]: disk full", theme::kDebugColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(ConsoleLogList::rowText(LogItem{"disk full", c.level, at}), c.text);
    // rowColor depends on the level alone.
    EXPECT_EQ(ConsoleLogList::rowColor(c.level).rgba(), c.colour);
  }
  // Afternoon hours stay on the 24-hour clock.
  EXPECT_EQ(ConsoleLogList::rowText(LogItem{"x", LogItemType::info, QDateTime(QDate(2024, 3, 7), QTime(23, 59, 0))}),
            "23:59:00 | [Info]: x");
}

TEST_F(ConsoleScreenTest, WithTheSwitchOffTheBodyShowsTheEmptyText) {
  store.enabled = false;
  open();
  // With the switch off, logging adds no rows.
  LogX::e("e", "tag");
  LogX::w("w");
  EXPECT_TRUE(screen->isShowingEmptyText());
  EXPECT_TRUE(screen->rowTexts().isEmpty());
  EXPECT_EQ(ConsoleLogList::emptyText(), "There is no log yet!");
}

TEST_F(ConsoleScreenTest, RowsFollowTheStoreOldestFirstAndClearEmptiesIt) {
  open();
  LogX::e("boom", "[net]");
  LogX::w("careful");
  LogX::i("ready");
  LogX::d("trace");

  const QStringList rows = screen->rowTexts();
  // The tag is written directly before the message with no separator, as in [net]boom.
  const QStringList expected = {R"(^\d\d:\d\d:\d\d \| \[Error\]: \[net\]boom$)",
                                R"(^\d\d:\d\d:\d\d \| \[Warn\]: careful$)", R"(^\d\d:\d\d:\d\d \| \[Info\]: ready$)",
                                R"(^\d\d:\d\d:\d\d \| \[Debug\]: trace$)"};
  ASSERT_EQ(rows.size(), expected.size());
  for (int i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(QRegularExpression(expected[i]).match(rows[i]).hasMatch()) << rows[i].toStdString();
  }
  EXPECT_FALSE(screen->isShowingEmptyText());

  click(screen->clearButton());
  EXPECT_TRUE(store.logs().isEmpty());
  EXPECT_TRUE(screen->isShowingEmptyText());

  // Clear on an empty list leaves it empty.
  click(screen->clearButton());
  EXPECT_TRUE(store.logs().isEmpty());
  EXPECT_TRUE(screen->isShowingEmptyText());
}

TEST_F(ConsoleScreenTest, FontButtonsStepByTwoAndStopAtTheLimits) {
  struct Case {
    const char* name;
    bool increase;
    int presses;
    std::vector<double> sizes;
  };
  const std::vector<Case> cases = {
      {"up from 14", true, 9, {16, 18, 20, 22, 24, 26, 28, 30, 30}},
      {"down from 14", false, 6, {12, 10, 8, 6, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();  // every opening starts again at 14
    ASSERT_EQ(screen->fontSize(), 14);
    std::vector<double> sizes;
    for (int i = 0; i < c.presses; ++i) {
      click(c.increase ? screen->increaseFontButton() : screen->decreaseFontButton());
      sizes.push_back(screen->fontSize());
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(list().fontSize(), c.sizes.back());
    // The inner margin tracks the font: 30 gives 28 and 4 gives 2.
    EXPECT_EQ(list().innerMargin(), static_cast<int>(c.sizes.back()) - 2);
  }
}

TEST_F(ConsoleScreenTest, LongPressCopiesOnlyTheMessageAndShowsCopiedForAWhile) {
  LogX::e("first");
  LogX::e("boom", "[net]");
  open();
  QGuiApplication::clipboard()->setText("before");

  const QPoint onSecond = list().rowRect(1).center();
  QTest::mousePress(list().viewport(), Qt::LeftButton, {}, onSecond);
  // The copy happens while the button is still held, once longPressMs has passed, and the
  // clipboard holds only the tagged message, not the row's time and level.
  ASSERT_TRUE(base::processEventsUntil([] { return QGuiApplication::clipboard()->text() != "before"; }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "[net]boom");
  EXPECT_EQ(screen->bottomMessage(), "Copied");
  QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, onSecond);

  // After copiedMessageMs the Copied message clears by itself.
  EXPECT_TRUE(base::processEventsUntil([this] { return screen->bottomMessage().isEmpty(); }));
}

TEST_F(ConsoleScreenTest, ClicksAndPressesOutsideARowCopyNothing) {
  LogX::e("first");
  LogX::e("second");
  open();
  QGuiApplication::clipboard()->setText("before");

  const QRect first = list().rowRect(0);
  const QRect second = list().rowRect(1);
  // A click ends before the long press could fire.
  QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, first.center());
  // A press on the separator between two rows belongs to neither.
  const QPoint onSeparator(first.center().x(), (first.bottom() + second.top()) / 2);
  QTest::mousePress(list().viewport(), Qt::LeftButton, {}, onSeparator);
  // Moving away before the long press fires cancels it.
  QTest::mousePress(list().viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseMove(list().viewport(), second.center() + QPoint(0, 40));
  QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, second.center() + QPoint(0, 40));

  // Waits ten long-press periods, 200 ms here, so any pending long press would have fired by now.
  base::processEventsUntil([] { return false; }, 10 * fastTiming().longPressMs);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_TRUE(screen->bottomMessage().isEmpty());
}

TEST_F(ConsoleScreenTest, ScrollButtonsOnAnEmptyListDoNothing) {
  open();
  click(screen->scrollToTopButton());
  click(screen->scrollToBottomButton());
  // With no rows there is nothing to scroll, so neither button starts the animation.
  EXPECT_EQ(list().scrollAnimation()->state(), QAbstractAnimation::Stopped);
  EXPECT_EQ(bar().value(), 0);
  EXPECT_TRUE(screen->isShowingEmptyText());
}

TEST_F(ConsoleScreenTest, OpensAtTheNewestAndScrollButtonsAnimateToEitherEnd) {
  logMany(80);
  open();
  ASSERT_GT(bar().maximum(), 0);
  // A fresh screen opens scrolled to the end, with the 80th row fully inside the viewport.
  EXPECT_EQ(bar().value(), bar().maximum());
  EXPECT_LE(list().rowRect(79).bottom(), list().viewport()->height());

  click(screen->scrollToTopButton());
  QPropertyAnimation* animation = list().scrollAnimation();
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  EXPECT_EQ(animation->duration(), 300);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::BezierSpline);
  EXPECT_NEAR(animation->easingCurve().valueForProgress(0.5), 0.5, 0.01);  // symmetric in and out
  EXPECT_LT(animation->easingCurve().valueForProgress(0.1), 0.1);          // starts slowly
  ASSERT_TRUE(base::processEventsUntil([&] { return animation->state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(bar().value(), 0);
  // At the top, the first row sits one inner margin below the viewport's top edge.
  EXPECT_EQ(list().rowRect(0).top(), list().innerMargin());

  click(screen->scrollToBottomButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return animation->state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(ConsoleScreenTest, NewEntriesAppearAtTheBottomAndKeepTheNewestInView) {
  logMany(80);
  open();
  LogX::w("newest");
  EXPECT_EQ(bar().value(), bar().maximum());
  const QRect newest = list().rowRect(80);
  // The newest row's bottom edge lands one inner margin above the viewport bottom.
  EXPECT_EQ(newest.bottom() + 1, list().viewport()->height() - list().innerMargin());
}

TEST_F(ConsoleScreenTest, AShortListSitsAtTheBottomWithOrangeSeparatorsBetweenRows) {
  LogX::i("one");
  LogX::i("two");
  open();
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const int margin = list().innerMargin();
    const QRect first = list().rowRect(0);
    const QRect second = list().rowRect(1);
    // Two rows do not fill the viewport, yet they sit at the bottom rather than the top.
    EXPECT_EQ(second.bottom() + 1, list().viewport()->height() - margin);
    // The gap is 12 pixels, then a one-pixel separator, then 12 more: 25 in all, at every font
    // size tried.
    EXPECT_EQ(second.top() - (first.bottom() + 1), 2 * 12 + 1);
    EXPECT_EQ(first.left(), margin);
    EXPECT_EQ(first.right() + 1, list().viewport()->width() - margin);

    const QImage shot = list().viewport()->grab().toImage();
    // The separator line is the pixel 12 below the first row, with white background just above it.
    const int separatorY = first.bottom() + 1 + 12;
    EXPECT_EQ(shot.pixelColor(first.center().x(), separatorY).rgb(), QColor::fromRgba(theme::kSeparatorColor).rgb());
    EXPECT_EQ(shot.pixelColor(first.center().x(), separatorY - 1).rgb(), QColor(Qt::white).rgb());
    // Three presses raise the font by 6, so the checks run at 14, 20 and 26.
    click(screen->increaseFontButton(), 3);
  }
}

TEST_F(ConsoleScreenTest, ALongWordWrapsInsteadOfRunningOffTheRow) {
  LogX::i("short");
  LogX::i(QString(600, QChar('x')));
  open({300, 600});
  const QRect oneLine = list().rowRect(0);
  const QRect wrapped = list().rowRect(1);
  EXPECT_EQ(wrapped.width(), oneLine.width());
  // 600 x's in a 300-pixel-wide screen must wrap to more than three times a one-line row's height
  // while keeping the same width.
  EXPECT_GT(wrapped.height(), 3 * oneLine.height());
}

TEST_F(ConsoleScreenTest, ReopeningShowsTheSameEntriesAtTheStartingFontSize) {
  LogX::i("kept");
  open();
  click(screen->increaseFontButton(), 2);
  const QStringList rows = screen->rowTexts();
  open();
  EXPECT_EQ(screen->rowTexts(), rows);
  // Two presses raised it to 18 on the first screen; the new screen is back at 14.
  EXPECT_EQ(screen->fontSize(), 14);
}

TEST(ConsoleTimingDefaults, AreTheProductValues) {
  const ConsoleTiming timing;
  // These are the values a ConsoleTiming built without overrides carries.
  EXPECT_EQ(timing.copiedMessageMs, 4000);
  EXPECT_EQ(timing.scrollAnimationMs, 300);
  EXPECT_EQ(timing.longPressMs, 500);
}
