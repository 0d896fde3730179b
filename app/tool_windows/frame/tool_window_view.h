#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/multi_window/window_controller.h"
#include "app/tool_windows/frame/tool_window_options.h"
#include "foundation/bramble/bloc_base.h"
#include "foundation/bramble/view_stat.h"

class QVBoxLayout;

namespace widgets {
class LoadingPageWrapper;
class ToolBarView;
}  // namespace widgets

namespace tool_frame {

class DragResizeFrame;

// The view side of every tool window. On construction, in this order: it installs the window-method
// handler, listens to its window's focus, move and resize, and tells the main window
// "disable_main_control". It draws the title bar above the window's body, both inside the loading
// wrapper of the state's view status, and that inside the resize border while the state says the
// platform can drag-resize. A window's view derives from ToolWindowViewOf<Bloc>, not from this class.
class ToolWindowView : public QWidget {
  Q_OBJECT
 public:
  ~ToolWindowView() override;

  const std::shared_ptr<multi_window::WindowController>& windowController() const { return windowController_; }
  const ToolWindowOptions& options() const { return options_; }
  widgets::ToolBarView* titleBar() const { return titleBar_; }
  widgets::LoadingPageWrapper* pageWrapper() const { return wrapper_; }
  // Null while drag-resizing is off.
  DragResizeFrame* resizeFrame() const { return resizeFrame_; }

  // Asks the bloc for a redraw (its refresh event).
  void refresh();

 protected:
  ToolWindowView(std::shared_ptr<multi_window::WindowController> controller, bramble::BlocBase* bloc,
                 ToolWindowOptions options, QWidget* parent = nullptr);

  // Puts the window's body below the title bar and draws the bloc's current state. The window's view
  // calls it once, at the end of its constructor; each state the bloc emits afterwards is drawn.
  void setBody(QWidget* body);
  QWidget* body() const { return body_; }

  // Draws the current state (state()) into the body.
  virtual void render() = 0;

  // The window listener's hooks; the defaults follow the options.
  virtual void onWindowFocus();
  virtual void onWindowMove();
  virtual void onWindowResized();

  // The current state, through the typed subclass.
  virtual void adoptCurrentState() = 0;
  virtual bramble::ViewStat viewStatOfState() const = 0;
  virtual bool isDragResizeEnabledInState() const = 0;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void renderFrame();
  void placeInResizeFrame(bool on);
  void watchWindow();

  std::shared_ptr<multi_window::WindowController> windowController_;
  bramble::BlocBase* bloc_;
  ToolWindowOptions options_;
  QVBoxLayout* layout_;
  QWidget* body_ = nullptr;
  widgets::ToolBarView* titleBar_ = nullptr;
  widgets::LoadingPageWrapper* wrapper_ = nullptr;
  DragResizeFrame* resizeFrame_ = nullptr;
  QPointer<QWidget> watched_;
  // A resize of the window ends when no resize event has come for a moment; moves are drawn once per turn
  // of the event loop.
  QTimer resizeSettled_;
  QTimer moveSettled_;
};

// Whether a window's page is built on this frame (which then tells the main window of the window itself).
bool hasToolWindowFrame(const QWidget* page);

// The typed view base: `class AiEngineListView : public tool_frame::ToolWindowViewOf<AiEngineListBloc>`.
// state() is the last state drawn, with the view's window controller written into it.
template <class Bloc>
class ToolWindowViewOf : public ToolWindowView {
 public:
  using State = typename Bloc::StateType;

  ToolWindowViewOf(std::shared_ptr<multi_window::WindowController> controller, Bloc* bloc, ToolWindowOptions options,
                   QWidget* parent = nullptr)
      : ToolWindowView(std::move(controller), bloc, std::move(options), parent), bloc_(bloc) {}

  Bloc* bloc() const { return bloc_; }
  const std::shared_ptr<State>& state() const { return state_; }

 protected:
  void adoptCurrentState() override {
    state_ = bloc_->state();
    state_->windowController = windowController();
  }
  bramble::ViewStat viewStatOfState() const override { return state_->viewStat; }
  bool isDragResizeEnabledInState() const override { return state_->isDragResizeEnabled; }

 private:
  Bloc* bloc_;
  std::shared_ptr<State> state_;
};

}  // namespace tool_frame
