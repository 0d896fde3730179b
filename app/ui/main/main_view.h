#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/ui/main/main_state.h"

class MainBloc;
class NavMenuView;
class NoEngineView;
class QStackedWidget;

namespace widgets {
class FloatingBallWrapper;
class LoadingPageWrapper;
class ToolBarView;
}  // namespace widgets

// Lies over the main frame below its title bar while tool windows are open: it takes every click
// and hands it to the bloc, which sends the user back to the tool windows. A press that finds every
// tool window closed lifts the mask and goes on to what lies beneath, so that click is not lost.
class MainMask : public QWidget {
  Q_OBJECT
  // Whether a press here now goes to the mask: a tool window is open.
  Q_PROPERTY(bool holdsClicks READ holdsClicks)
 public:
  explicit MainMask(QPointer<MainBloc> bloc, QWidget* parent = nullptr);

  bool holdsClicks() const;
  // Shows or hides the mask; a click being passed on through it keeps it until that click ends.
  void setShown(bool shown);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Lets presses through the mask and delivers `event` to the widget beneath it; the rest of the click
  // follows there.
  void passOn(QMouseEvent* event);
  // Delivers the rest of a click that passOn() started, when it still arrives here; false when none.
  bool followPassedOn(QMouseEvent* event);

  QPointer<MainBloc> bloc_;
  QPointer<QWidget> passedTo_;
};

// The main frame's pages beside the navigation menu. Built when the frame shows it and destroyed
// when the frame stops showing it, pages included.
class MainPageView : public QWidget {
  Q_OBJECT
 public:
  MainPageView(const MainState& state, QPointer<MainBloc> bloc, QWidget* parent = nullptr);

  void apply(const MainState& state);
  NavMenuView* navMenu() const { return navMenu_; }
  QStackedWidget* pageView() const { return pageView_; }
  // The page at that index; null out of range.
  QWidget* page(int index) const;
  // The builders the pages were made from; a new list needs a new view.
  std::shared_ptr<const std::vector<MainState::PageBuilder>> builtFrom() const { return builtFrom_; }

 private:
  NavMenuView* navMenu_;
  QStackedWidget* pageView_;
  std::shared_ptr<const std::vector<MainState::PageBuilder>> builtFrom_;
  std::shared_ptr<const MainPageController> controller_;
};

// The main frame's layers: title bar, divider, the main page or the no-engine page, and the mask.
class MainFrame : public QWidget {
  Q_OBJECT
 public:
  explicit MainFrame(QPointer<MainBloc> bloc, QWidget* parent = nullptr);

  void apply(const MainState& state);

  widgets::ToolBarView* titleBar() const { return titleBar_; }
  MainPageView* mainPage() const { return mainPage_; }
  NoEngineView* noEnginePage() const { return noEngine_; }
  MainMask* mask() const { return mask_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutLayers();

  QPointer<MainBloc> bloc_;
  widgets::ToolBarView* titleBar_;
  MainPageView* mainPage_ = nullptr;
  NoEngineView* noEngine_ = nullptr;
  MainMask* mask_;
};

// Draws every state of the main frame's bloc, inside the floating-ball wrapper and the loading
// wrapper.
class MainView : public QWidget {
  Q_OBJECT
 public:
  explicit MainView(MainBloc* bloc, QWidget* parent = nullptr);

  MainFrame* frame() const { return frame_; }
  widgets::LoadingPageWrapper* loading() const { return loading_; }
  widgets::FloatingBallWrapper* floating() const { return floating_; }

 private:
  void render();

  QPointer<MainBloc> bloc_;
  MainFrame* frame_;
  widgets::LoadingPageWrapper* loading_;
  widgets::FloatingBallWrapper* floating_;
};
