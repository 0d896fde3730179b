#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "foundation/bramble/i_state.h"

// Which page the main frame's page view shows. The frame replaces it on every page switch; the view
// jumps to its page without an animation.
class MainPageController {
 public:
  explicit MainPageController(int initialPage = 0) : initialPage_(initialPage) {}
  int initialPage() const { return initialPage_; }

 private:
  int initialPage_;
};

// What the main frame shows. Clones share the page list and the controller.
class MainState : public bramble::CloneableState<MainState> {
 public:
  // Builds one page of the page view; the view owns what it answers.
  using PageBuilder = std::function<QWidget*()>;

  // The page the navigation menu marks as selected.
  int pageIndex = 0;
  // Tool windows are open: the frame lies under its mask.
  bool maskShown = false;
  // A current AI engine exists: the main page shows, else the no-engine page.
  bool engineReady = false;
  // Empty until the pages are set up.
  std::shared_ptr<const std::vector<PageBuilder>> pages = std::make_shared<std::vector<PageBuilder>>();
  std::shared_ptr<const MainPageController> pageController = std::make_shared<MainPageController>(0);
};
