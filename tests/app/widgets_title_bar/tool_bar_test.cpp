/*
 * Tests the three bars ToolBar builds: for the main window, for a tool window and for a dialog.
 * The checks cover which controls each creates, their sizes and colours, and what a tap or drag on
 * them does. Effects are observed three ways: as bus events counted by Seen, as WindowOperation
 * kinds the controller's callback appends to `operations`, or as dialog state in UIX. The fixture
 * saves and restores BuildConfig's console switch, and gives the tap recogniser a clock that jumps
 * five seconds per read. Bars must pass through showBar before being tapped, so they sit in an
 * exposed window.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/multi_window/window_controller.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;
using multi_window::WindowOperation;

namespace {

// Counts the bus events of one type that reach the window.
template <class E>
class Seen {
 public:
  // Subscribes on construction and cancels in the destructor, so `count` covers only the Seen
  // object's lifetime.
  Seen() : subscription_(event_wrapper::registerGlobalEvent<E>([this](const E&) { ++count; })) {}
  ~Seen() { subscription_.cancel(); }
  int count = 0;

 private:
  event_wrapper::Subscription subscription_;
};

// A close callback that completes 100 ms later and then sets the shared flag. The flag is shared
// so it outlives the lambda that starts the coroutine.
QCoro::Task<void> finishLater(std::shared_ptr<bool> finished) {
  co_await base::delay(100);
  *finished = true;
}

class ToolBarTest : public widgets_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Saved before any test overwrites the switch through mutableForTests, and restored in
    // TearDown.
    savedConsole = BuildConfig::get().consoleSwitch;
    // Taps far apart, so the window's debounce never drops one.
    widget_collections::base_button_tap::setClock([this] { return clock = clock.addSecs(5); });
  }
  void TearDown() override {
    BuildConfig::mutableForTests().consoleSwitch = savedConsole;
    WidgetTest::TearDown();
  }

  // Parents the bar to the fixture's window, which then owns and deletes it. The width is fixed at
  // 330 while the bar's own height is kept.
  void showBar(QWidget* bar) {
    bar->setParent(&window);
    bar->setGeometry(0, 0, 330, bar->height());
    window.resize(330, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  std::shared_ptr<multi_window::WindowController> controller() {
    // Every operation the controller is asked for is reduced to its kind and appended to
    // `operations`.
    return std::make_shared<multi_window::WindowController>(
        70, [this](const WindowOperation& op) { operations.push_back(op.kind); });
  }

  bool savedConsole = false;
  QDateTime clock = QDateTime::currentDateTime();
  QWidget window;
  std::vector<WindowOperation::Kind> operations;
};

}  // namespace

TEST_F(ToolBarTest, MainBarControlsBySystemAndConsoleSwitch) {
  struct Case {
    const char* name;
    OsKind os;
    bool console;
    bool showFold;
    bool hasConsole;
    bool hasFold;
  };
  // Fields per row: the os, the console switch and showFold, then whether a console icon and a
  // fold icon are expected. In these rows the console icon follows the switch, and only mac with
  // showFold gets a fold icon.
  const std::vector<Case> cases = {
      {"windows", OsKind::windows, true, true, true, false},
      {"linux without console", OsKind::linux, false, true, false, false},
      {"mac", OsKind::mac, false, true, false, true},
      {"mac, login screen", OsKind::mac, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildConfig::mutableForTests().consoleSwitch = c.console;
    MainToolbarOptions options;
    options.os = c.os;
    // With no parent, the unique_ptr owns the bar.
    std::unique_ptr<ToolBarView> bar(ToolBar::mainToolbar(nullptr, c.showFold, options));
    EXPECT_EQ(bar->height(), 20);
    EXPECT_EQ(bar->color(), QColor::fromRgba(0x80000000));
    EXPECT_EQ(bar->consoleIcon != nullptr, c.hasConsole);
    EXPECT_EQ(bar->foldIcon != nullptr, c.hasFold);
    ASSERT_NE(bar->closeIcon, nullptr);
    EXPECT_EQ(bar->closeIcon->size(), QSize(16, 16));
    ASSERT_NE(bar->dragArea, nullptr);
  }
}

TEST_F(ToolBarTest, MainBarCloseAsksTheApplicationToQuit) {
  Seen<ToolBarCloseAppEvent> quits;
  // Brace order: colour, two empty callables, os.
  ToolBarView* bar = ToolBar::mainToolbar(nullptr, false, {QColor::fromRgba(0xFF424242), {}, {}, OsKind::windows});
  showBar(bar);
  EXPECT_EQ(bar->color(), QColor::fromRgba(0xFF424242));
  widgets_test::tap(bar->closeIcon);
  EXPECT_TRUE(base::processEventsUntil([&] { return quits.count == 1; }));
}

TEST_F(ToolBarTest, FoldOnMacTapsTheMaskWhileToolWindowsAreOpen) {
  Seen<ToolBarFloatingEvent> folds;
  bool maskShown = true;
  int maskTaps = 0;
  // The mask predicate is read at tap time. While it returns true, a fold tap calls the mask tap
  // instead of publishing a fold event.
  MainToolbarOptions options{QColor::fromRgba(0xFF424242), [&] { return maskShown; }, [&] { ++maskTaps; }, OsKind::mac};
  ToolBarView* bar = ToolBar::mainToolbar(nullptr, true, options);
  showBar(bar);
  ASSERT_NE(bar->foldIcon, nullptr);
  EXPECT_EQ(bar->foldIcon->size(), QSize(16, 14));

  widgets_test::tap(bar->foldIcon);
  // Waits 50 ms with a predicate that never holds, so any late fold event would already be
  // counted.
  base::processEventsUntil([] { return false; }, 50);
  EXPECT_EQ(maskTaps, 1);
  EXPECT_EQ(folds.count, 0);

  maskShown = false;
  widgets_test::tap(bar->foldIcon);
  EXPECT_TRUE(base::processEventsUntil([&] { return folds.count == 1; }));
  EXPECT_EQ(maskTaps, 1);
}

TEST_F(ToolBarTest, ToolWindowBarClosesAtOnceOrAfterItsCallback) {
  // Without a callback.
  ToolBarView* plain = ToolBar::subWindowToolbar(nullptr, controller(), QStringLiteral("AI引擎列表"));
  showBar(plain);
  EXPECT_EQ(plain->height(), 30);
  EXPECT_EQ(plain->color(), QColor::fromRgba(0xFF424242));
  EXPECT_EQ(plain->title->text(), "AI引擎列表");
  EXPECT_EQ(plain->title->style().fontSize, 18);
  widgets_test::tap(plain->closeIcon);
  // Without a callback, the close tap yields a single close operation.
  EXPECT_TRUE(base::processEventsUntil([&] { return !operations.empty(); }));
  EXPECT_EQ(operations, std::vector<WindowOperation::Kind>{WindowOperation::Kind::close});

  // With a callback: the window closes only once it has finished.
  operations.clear();
  auto finished = std::make_shared<bool>(false);
  SubWindowToolbarOptions options;
  options.callback = [finished] { return finishLater(finished); };
  // A nullopt title leaves the title label empty.
  ToolBarView* withCallback = ToolBar::subWindowToolbar(nullptr, controller(), std::nullopt, options);
  showBar(withCallback);
  EXPECT_EQ(withCallback->title->text(), "");
  widgets_test::tap(withCallback->closeIcon);
  // At 30 ms the callback's 100 ms delay has not ended, so no close may have been requested yet.
  base::processEventsUntil([] { return false; }, 30);
  EXPECT_TRUE(operations.empty());
  ASSERT_TRUE(base::processEventsUntil([&] { return !operations.empty(); }));
  EXPECT_TRUE(*finished);
  EXPECT_EQ(operations, std::vector<WindowOperation::Kind>{WindowOperation::Kind::close});
}

TEST_F(ToolBarTest, DraggingTheTitleMovesTheWindowTappingCloseDoesNot) {
  ToolBarView* bar = ToolBar::subWindowToolbar(nullptr, controller(), QStringLiteral("快捷键设置"));
  showBar(bar);
  const QPoint onTitle = bar->title->geometry().center();
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, onTitle);
  QTest::mouseMove(bar, onTitle + QPoint(30, 5));
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, onTitle + QPoint(30, 5));
  // A press, move and release over the title produce exactly one startDragging operation and
  // nothing else.
  EXPECT_EQ(operations, std::vector<WindowOperation::Kind>{WindowOperation::Kind::startDragging});

  operations.clear();
  // A press on the bar that does not move is no drag either.
  widgets_test::tap(bar, QPoint(40, 15));
  EXPECT_TRUE(operations.empty());
  widgets_test::tap(bar->closeIcon);
  ASSERT_TRUE(base::processEventsUntil([&] { return !operations.empty(); }));
  EXPECT_EQ(operations, std::vector<WindowOperation::Kind>{WindowOperation::Kind::close});
}

TEST_F(ToolBarTest, DialogBarClosesItsOwnDialogEvenUnderAnother) {
  auto root = std::make_unique<QWidget>();
  root->resize(400, 600);
  registerUIX();
  // The overlay installed on `root` hosts the dialogs UIX shows.
  installOverlay(root.get());
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  auto* dialog = new QWidget();
  dialog->setFixedSize(300, 200);
  ToolBarView* bar = ToolBar::subDialogToolbar();
  bar->setParent(dialog);
  bar->setGeometry(0, 0, 300, bar->height());
  const DialogId id = UIX::of().showDialog(dialog);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  EXPECT_EQ(bar->height(), 20);
  EXPECT_EQ(bar->closeIcon->size(), QSize(12, 12));
  auto* upper = new QWidget();
  upper->setFixedSize(50, 50);
  // A second dialog opens above the first; the first bar's close must still close the dialog it
  // sits in, by that dialog's id.
  const DialogId upperId = UIX::of().showDialog(upper);

  widgets_test::tap(bar->closeIcon);
  EXPECT_TRUE(base::processEventsUntil([&] { return !UIX::of().isDialogOpen(id); }));
  EXPECT_TRUE(UIX::of().isDialogOpen(upperId));
}
