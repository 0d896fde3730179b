#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QCoroTask>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "app/plateform_adapter/os_kind.h"

namespace multi_window {
class WindowController;
}

namespace widgets {

class TextView;

// A title bar: a coloured strip holding its controls. Pressing and dragging on the bar itself
// (not on a control) starts `startDrag`, when it has one.
class ToolBarView : public QWidget {
  Q_OBJECT
 public:
  ToolBarView(const QColor& color, int height, QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setStartDrag(std::function<void()> startDrag) { startDrag_ = std::move(startDrag); }

  // The controls a bar may hold; null where the bar has none.
  QWidget* consoleIcon = nullptr;
  QWidget* foldIcon = nullptr;
  QWidget* closeIcon = nullptr;
  QWidget* dragArea = nullptr;
  TextView* title = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor color_;
  std::function<void()> startDrag_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressAt_;
};

// What the main frame hands its bar: the bar's colour and, while its mask can be shown, how to
// read and tap that mask.
struct MainToolbarOptions {
  std::optional<QColor> bgColor;
  // Whether the main frame's mask is shown (tool windows are open); none without a main frame.
  std::function<bool()> isMaskShown;
  // Adds the mask's tap event to the main frame's bloc.
  std::function<void()> onClickMask;
  // The fold button exists on macOS only; a value so the other systems' branch runs in tests.
  OsKind os = currentOs();
};

struct SubWindowToolbarOptions {
  // Awaited before the window closes; none closes at once.
  std::function<QCoro::Task<void>()> callback;
  double titleHeight = 30;
};

// The three title bars of the windows, all sizes in design units.
class ToolBar {
 public:
  // The main window's bar: a drag area, the console icon (console switch on), the fold icon
  // (showFold, macOS only) and the close icon, which asks the application to quit.
  static ToolBarView* mainToolbar(QWidget* context, bool showFold, MainToolbarOptions options = {});
  // A tool window's bar: its title centred, the console icon (console switch on) and the close
  // icon, which awaits the callback and then closes the window through its controller.
  static ToolBarView* subWindowToolbar(QWidget* context, std::shared_ptr<multi_window::WindowController> controller,
                                       const std::optional<QString>& title, SubWindowToolbarOptions options = {});
  // The bar of the dialogs inside the engine and Photoshop settings windows: a close icon that
  // closes the topmost dialog.
  static ToolBarView* subDialogToolbar();
};

}  // namespace widgets
