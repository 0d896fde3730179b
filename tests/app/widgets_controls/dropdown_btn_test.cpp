/*
 * Checks DropdownBtn. A tap or showMenu opens a DropdownMenu window below or above the button and
 * turns the arrow up while the menu is open. A picked row goes to the callback without changing
 * the button's own value. The menu box is the rows' height plus corner padding, capped by the
 * limit given to the button; past that, the list scrolls. Rows tile their design height at each UI
 * factor, and the menu stays inside the screen's available area.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "foundation/base/async.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;

namespace {

class DropdownBtnTest : public widgets_test::WidgetTest {
 protected:
  // Builds a 340 x 44 button in the shared window and has reported collect each pick. The window
  // is resized and shown on every call, so a test may call this more than once.
  DropdownBtn* make(QStringList items, QString value, double menuMaxHeight = 250) {
    auto* button = new DropdownBtn(
        std::move(items), 340, 44, menuMaxHeight, [this](const QString& picked) { reported.push_back(picked); },
        std::move(value), &window);
    window.resize(400, 300);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return button;
  }

  QWidget window;
  std::vector<QString> reported;
};

}  // namespace

TEST_F(DropdownBtnTest, ShowsAValueThatIsNotAmongItsItems) {
  DropdownBtn* button = make({"Euler a", "DPM++ 2M"}, "LMS Karras");
  EXPECT_EQ(button->value(), "LMS Karras");
  EXPECT_EQ(button->size(), QSize(340, 44));
  // The value's glyphs sit in the text box left of the arrow, on the transparent button.
  const QImage image = widgets_test::render(button);
  // The text box starts 13 pixels in, and ink is counted against the transparent button.
  EXPECT_GT(widgets_test::inkPixels(image, QRect(13, 8, 120, 28), Qt::transparent), 30);
  // The arrow at the end.
  EXPECT_GT(widgets_test::inkPixels(image, QRect(340 - 14 - 24, 10, 24, 24), Qt::transparent), 10);
}

TEST_F(DropdownBtnTest, OpeningTurnsTheArrowUpAndClosingWithoutAPickReportsNothing) {
  DropdownBtn* button = make({"a", "b", "c"}, "b");
  ASSERT_TRUE(button->arrowDown());

  widgets_test::tap(button);
  ASSERT_NE(button->menu(), nullptr);
  EXPECT_FALSE(button->arrowDown());
  EXPECT_TRUE(button->menu()->isVisible());

  // Escape closes the menu, but the pointer clears only after events run, so the test polls.
  QTest::keyClick(button->menu(), Qt::Key_Escape);
  EXPECT_TRUE(base::processEventsUntil([&] { return button->menu() == nullptr; }));
  EXPECT_TRUE(button->arrowDown());
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(button->value(), "b");
}

TEST_F(DropdownBtnTest, APickIsReportedAndTheCallerKeepsTheValue) {
  DropdownBtn* button = make({"a", "b", "c"}, "a");
  button->showMenu();
  DropdownMenu* menu = button->menu();
  ASSERT_NE(menu, nullptr);
  const auto rows = menu->rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2]->text(), "c");
  EXPECT_EQ(rows[2]->height(), 40);

  // Tapping a row reports its text once and closes the menu; the shown value changes only through
  // setValue.
  widgets_test::tap(rows[2]);
  EXPECT_EQ(reported, std::vector<QString>{"c"});
  EXPECT_TRUE(base::processEventsUntil([&] { return button->menu() == nullptr; }));
  EXPECT_TRUE(button->arrowDown());
  // Until the caller sets it, the button still shows the value it was given.
  EXPECT_EQ(button->value(), "a");
  button->setValue("c");
  EXPECT_EQ(button->value(), "c");
}

TEST_F(DropdownBtnTest, MenuHeightIsCappedByTheLimitAndScrolls) {
  struct Case {
    const char* name;
    int items;
    int expectedBox;
    bool scrolls;
  };
  // 40 per row, plus the corner room (4 design units) of the rounded box.
  const std::vector<Case> cases = {
      {"fits", 3, 3 * 40 + 4, false},
      {"beyond the limit", 20, 250, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList items;
    for (int i = 0; i < c.items; ++i) items << QStringLiteral("model %1").arg(i);
    // 20 rows need 800 pixels, well past the 250 limit, so the box stops at 250.
    DropdownBtn* button = make(items, "model 0", 250);
    button->showMenu();
    DropdownMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->boxRect().height(), c.expectedBox);
    EXPECT_EQ(menu->rows().size(), c.items);
    // The list widget is sized before the scroll bar's range is read, so the maximum reflects
    // every row.
    menu->scrollArea()->widget()->adjustSize();
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->scrollArea()->verticalScrollBar()->maximum() > 0, c.scrolls);
    button->hideMenu();
    ASSERT_TRUE(base::processEventsUntil([&] { return button->menu() == nullptr; }));
    // The menu is gone before the button is deleted, so the next case starts with a new button in
    // the same window.
    delete button;
  }
}

TEST_F(DropdownBtnTest, HoveredRowIsHighlighted) {
  DropdownBtn* button = make({"a", "b"}, "a");
  button->showMenu();
  DropdownMenuRow* row = button->menu()->rows()[1];
  EXPECT_FALSE(row->isHighlighted());
  // A press alone highlights the row; no release follows.
  QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(row->isHighlighted());
  const QImage image = widgets_test::render(row);
  EXPECT_TRUE(widgets_test::pixelNear(image, QPoint(2, 2), QColor::fromRgba(0xFF3AB0FA)));
}

TEST_F(DropdownBtnTest, MenuRowsTileTheDesignHeightOnEveryScale) {
  // The main window's factor on screens of scale 0.8, 1 and 1.5: rows of 22.4, 28 and 42 pixels.
  for (double factor : {0.56, 0.7, 1.05}) {
    SCOPED_TRACE(factor);
    plateform_adapter::ScreenAdapter2::instance().setUiFactor(factor);
    const QStringList items = {"a", "b", "c", "d", "e", "f", "g"};
    DropdownMenu menu(items, 200, 1000, {});
    menu.scrollArea()->widget()->adjustSize();
    menu.scrollArea()->widget()->layout()->activate();
    // pad is half the menu radius in pixels, added once above the rows and once below them.
    const int pad = widgets::sdPx(theme::radii::menu) / 2;
    // At 0.56, seven rows of 22.4 make 156.8, which rounds to 157, plus the two pads.
    EXPECT_EQ(menu.boxRect().height(), std::lround(items.size() * sd(theme::metrics::menuRowHeight)) + 2 * pad);
    // The rows follow one another and fill the list.
    int top = 0;
    for (DropdownMenuRow* row : menu.rows()) {
      EXPECT_EQ(row->geometry().top(), top);
      // Each row is within a pixel of its fractional height, so the rounding is spread over the
      // rows instead of building up.
      EXPECT_LE(std::abs(row->height() - sd(theme::metrics::menuRowHeight)), 1.0);
      top = row->geometry().bottom() + 1;
    }
    // The rows end exactly at the box height less both pads, which is 157 pixels at 0.56.
    EXPECT_EQ(top, menu.boxRect().height() - 2 * pad);
  }
}

// The menu is a window of its own: wherever its button lies on the screen, the menu, shadow included,
// lies inside the screen's available area; below the button when there is room, else above it.
TEST_F(DropdownBtnTest, TheMenuStaysInsideTheScreenWhereverItsButtonIs) {
  DropdownBtn* button = make({"a", "b", "c"}, "a");
  // The button sits at the window's top-left, so moving the window puts the button at each screen
  // edge.
  button->move(0, 0);
  const QRect area = window.screen()->availableGeometry();
  const struct {
    const char* what;
    QPoint windowAt;
    bool below;
  } cases[] = {
      {"window at the left edge", area.topLeft(), true},
      {"window past the right edge", QPoint(area.right() - 200, area.top() + 50), true},
      {"window at the bottom", QPoint(area.left() + 100, area.bottom() - 60), false},
  };
  for (const auto& c : cases) {
    window.move(c.windowAt);
    QCoreApplication::processEvents();
    widgets_test::tap(button);
    ASSERT_NE(button->menu(), nullptr) << c.what;
    const QRect menu = button->menu()->geometry();
    EXPECT_TRUE(area.contains(menu)) << c.what << ": " << menu.x() << "," << menu.y() << " " << menu.width() << "x"
                                     << menu.height();
    const int buttonTop = button->mapToGlobal(QPoint(0, 0)).y();
    // The menu counts as below when its top is at or under the button's bottom edge.
    EXPECT_EQ(menu.top() >= buttonTop + button->height(), c.below) << c.what;
    QTest::keyClick(button->menu(), Qt::Key_Escape);
    ASSERT_TRUE(base::processEventsUntil([&] { return button->menu() == nullptr; })) << c.what;
  }
}
