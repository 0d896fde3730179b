/*
 * Follows a window command from call to widget. WindowController turns each call into a
 * WindowOperation and hands it to a callback, operations round-trip through JSON text, and
 * fromJson rejects malformed input with WindowOperationError. WindowOperationApplier replays
 * operations onto a QWidget. Operations sent before a window is attached are held and then applied
 * in order on attach. Frameless state combines two separate requests, and once the attached widget
 * is destroyed, later operations are dropped and window() reports null.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/multi_window/window_controller.h"
#include "app/multi_window/window_operation.h"
#include "app/multi_window/window_operation_applier.h"

using multi_window::WindowController;
using multi_window::WindowOperation;
using multi_window::WindowOperationApplier;
using multi_window::WindowOperationError;

TEST(WindowOperationTest, EveryControllerCallSurvivesTheWire) {
  std::vector<WindowOperation> sent;
  // The callback only records each operation, so no window is touched and every call can be
  // inspected.
  WindowController controller(70, [&](const WindowOperation& op) { sent.push_back(op); });
  controller.setFrame(QRectF(0, 0, 580.8, 392.8));
  controller.setMinimumSize(QSizeF(580.8, 392.8));
  controller.setMaximumSize(QSizeF(696.96, 471.36));
  controller.center();
  controller.setTitle(QStringLiteral("Lumetra 设置"));
  controller.setTitleBarHidden(true);
  controller.setFrameless(true);
  controller.setAlwaysOnTop(false);
  controller.show();
  controller.focus();
  controller.minimize();
  controller.startDragging();
  controller.close();
  // Thirteen calls above, one operation each, captured in call order.
  ASSERT_EQ(sent.size(), 13u);
  for (const WindowOperation& op : sent) {
    // Dumping to text and parsing back makes each operation cross the wire, so any field lost in
    // serialisation shows up as inequality.
    const Json wire = Json::parse(op.toJson().dump());
    EXPECT_EQ(WindowOperation::fromJson(wire), op) << wire.dump();
  }
  // Pins the exact wire form of one operation: key order op, x, y, width, height, with whole
  // numbers written as 0.0 because the fields are doubles.
  EXPECT_EQ(sent[0].toJson().dump(), R"({"op":"setFrame","x":0.0,"y":0.0,"width":580.8,"height":392.8})");
}

TEST(WindowOperationTest, RefusesOperationsNoWindowCanTake) {
  // Covers a non-object, a missing op, an op that is not a string, an unknown op, a missing field,
  // a negative width, an unusable size, a string where a number belongs, a title-less setTitle and
  // an integer where a bool belongs.
  const char* cases[] = {
      R"([])",
      R"({})",
      R"({"op": 3})",
      R"({"op": "explode"})",
      R"({"op": "setFrame", "x": 0, "y": 0, "width": 10})",
      R"({"op": "setFrame", "x": 0, "y": 0, "width": -10, "height": 10})",
      R"({"op": "setMinimumSize", "width": 1e300, "height": 10})",
      R"({"op": "setMaximumSize", "width": "10", "height": 10})",
      R"({"op": "setTitle"})",
      R"({"op": "setFrameless", "value": 1})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(WindowOperation::fromJson(Json::parse(text)), WindowOperationError);
  }
}

TEST(WindowOperationApplierTest, OperationsWaitForTheWindowAndThenApplyInOrder) {
  WindowOperationApplier applier;
  // Nothing is attached yet, so the applier must keep every operation sent below.
  WindowController controller(70, [&](const WindowOperation& op) { applier.apply(op); });
  controller.setFrame(QRectF(0, 0, 580.8, 392.8));
  controller.setMinimumSize(QSizeF(580.8, 392.8));
  controller.setMaximumSize(QSizeF(696.96, 471.36));
  controller.center();
  controller.setTitle(QStringLiteral("Lumetra"));
  controller.setTitleBarHidden(true);
  controller.setAlwaysOnTop(true);
  controller.show();

  QWidget window;
  // show() was only queued, so the widget is still hidden.
  EXPECT_FALSE(window.isVisible());
  // Attaching replays the held operations in the order they were sent.
  applier.attach(&window);

  EXPECT_TRUE(window.isVisible());
  // Sizes are the requested ones rounded to whole pixels: 580.8 by 392.8 becomes 581 by 393, and
  // 696.96 by 471.36 becomes 697 by 471.
  EXPECT_EQ(window.size(), QSize(581, 393));
  EXPECT_EQ(window.minimumSize(), QSize(581, 393));
  EXPECT_EQ(window.maximumSize(), QSize(697, 471));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumetra"));
  // Only setTitleBarHidden(true) was sent, and that alone makes the window frameless.
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // center() is checked against the primary screen's available area, so the centering is measured
  // there.
  EXPECT_EQ(window.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

  // The frame stays off while either request still asks for it.
  controller.setFrameless(true);
  controller.setTitleBarHidden(false);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  // The hint clears only once neither the frameless nor the title bar request still asks for it.
  controller.setFrameless(false);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  // Setting window flags on a QWidget hides it, so this checks that the flag change left it
  // visible.
  EXPECT_TRUE(window.isVisible()) << "changing flags keeps a shown window shown";

  controller.close();
  EXPECT_FALSE(window.isVisible());
}

TEST(WindowOperationApplierTest, AWindowThatIsGoneTakesNoOperations) {
  WindowOperationApplier applier;
  WindowController controller(70, [&](const WindowOperation& op) { applier.apply(op); });
  {
    QWidget window;
    // The widget is destroyed at the end of this block while still attached.
    applier.attach(&window);
  }
  controller.show();
  controller.setFrame(QRectF(0, 0, 10, 10));
  // The applier no longer holds the destroyed widget, so the show and setFrame above reach no
  // window.
  EXPECT_EQ(applier.window(), nullptr);
}
