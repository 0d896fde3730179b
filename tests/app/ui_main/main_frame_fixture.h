#pragma once

#include <memory>

#include <QPointer>
#include <QString>

#include "app/multi_window/enum_window.h"
#include "app/ui/main/main_bloc.h"
#include "app/ui/main/main_page.h"
#include "app/ui/main/main_view.h"
#include "tests/app/index/index_fixture.h"

namespace router_wrapper {
class Navigator;
}

namespace main_frame_test {

// The main window with the main frame on its "index" route under a real navigator, over the index
// screen's stand-ins and a hub whose tool windows are the fake tool-window program.
class MainFrameFixture : public index_test::IndexFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An empty navigator in place of the current one, the window's routes gone with the old one.
  void resetNavigator();
  // Shows the "index" route and waits until its frame has set up its pages.
  void openMainFrame();
  MainPage* page() const;
  MainBloc& mainBloc() const { return *page()->bloc(); }
  MainFrame& frame() const { return *page()->view()->frame(); }
  router_wrapper::Navigator& navigator() const { return *navigator_; }
  QString currentRouteName() const;

  // A press and release in the middle of `widget`; each tap comes a second after the last, so the
  // window's tap debounce lets it through.
  void tap(QWidget* widget);
  // Starts a fake tool window of that id through the hub and waits until it has registered.
  void openToolWindow(int windowId);
  // Has that tool window call `method` on the main window, through the hub.
  void callFromToolWindow(int windowId, const QString& method);
  // Opens that tool window and has it ask the main window to lie under its mask; true once the mask shows.
  bool maskFromToolWindow(int windowId);
  void closeToolWindows();
  // The first call a tool window reports having received with that method since the last clear.
  std::optional<Json> waitToolWindowReceived(const QString& method, int waitMs = index_test::kWaitMs);
  void clearRecorded() { recorder_ = std::make_unique<index_test::WindowCallRecorder>(); }

  bool isMaskShown() const;

  std::unique_ptr<router_wrapper::Navigator> navigator_;
  std::unique_ptr<index_test::WindowCallRecorder> recorder_;
  qint64 tapClockMs_ = 0;
};

}  // namespace main_frame_test
