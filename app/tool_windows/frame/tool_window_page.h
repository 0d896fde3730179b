#pragma once

#include <memory>

#include <QVBoxLayout>
#include <QWidget>

#include "app/multi_window/window_controller.h"
#include "app/multi_window/window_map.h"
#include "foundation/router_wrapper/route_settings.h"

namespace tool_frame {

// A tool window's page: creates the window's bloc from the route settings, adds the first event at once,
// and shows the window's view with the page's controller. The bloc lives as long as the page and is closed
// with it (which cancels its bus subscriptions).
//   Bloc:       constructible from (const router_wrapper::RouteSettings&)
//   View:       constructible from (std::shared_ptr<WindowController>, Bloc*)
//   FirstEvent: default-constructible event of the bloc
template <class Bloc, class View, class FirstEvent>
class ToolWindowPage : public QWidget {
 public:
  ToolWindowPage(std::shared_ptr<multi_window::WindowController> windowController,
                 router_wrapper::RouteSettings settings, QWidget* parent = nullptr)
      : QWidget(parent), windowController(std::move(windowController)), settings(std::move(settings)) {
    bloc_ = std::make_unique<Bloc>(this->settings);
    bloc_->add(FirstEvent{});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new View(this->windowController, bloc_.get());
    layout->addWidget(view_);
  }
  ~ToolWindowPage() override {
    // The view draws from the bloc: it goes first.
    delete view_;
    bloc_->close();
  }

  Bloc* bloc() const { return bloc_.get(); }
  View* view() const { return view_; }

  const std::shared_ptr<multi_window::WindowController> windowController;
  const router_wrapper::RouteSettings settings;

 private:
  std::unique_ptr<Bloc> bloc_;
  View* view_ = nullptr;
};

// The window map's builder of a page class: setWindowPage(EnumWindow::X, tool_frame::pageBuilder<XPage>()).
template <class Page>
multi_window::PageBuilder pageBuilder() {
  return [](std::shared_ptr<multi_window::WindowController> controller, const router_wrapper::RouteSettings& settings) {
    return static_cast<QWidget*>(new Page(std::move(controller), settings));
  };
}

}  // namespace tool_frame
