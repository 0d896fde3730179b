#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/multi_window/hub/window_controller.h"
#include "foundation/router_wrapper/route_settings.h"

namespace widgets {
class LoadingPageWrapper;
class ToolBarView;
class TextView;
}  // namespace widgets

namespace ps_setting {

class PhotoShopSettingBloc;
class PhotoShopSuperList;

// Draws the bloc's states: the title bar, the installations and the add button, behind the loading
// view until the bloc has read the list.
class PhotoShopSettingView : public QWidget {
  Q_OBJECT
 public:
  PhotoShopSettingView(PhotoShopSettingBloc* bloc, std::shared_ptr<multi_window::WindowController> windowController,
                       QWidget* parent = nullptr);

  PhotoShopSuperList* list() const { return list_; }
  QWidget* addButton() const { return addButton_; }
  widgets::ToolBarView* titleBar() const { return titleBar_; }
  widgets::LoadingPageWrapper* body() const { return wrapper_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  QPointer<PhotoShopSettingBloc> bloc_;
  std::shared_ptr<multi_window::WindowController> windowController_;
  widgets::ToolBarView* titleBar_ = nullptr;
  widgets::LoadingPageWrapper* wrapper_ = nullptr;
  PhotoShopSuperList* list_ = nullptr;
  QWidget* addButton_ = nullptr;
  widgets::TextView* addText_ = nullptr;
};

// Tool window 30: makes the bloc, starts it and shows its view.
class PhotoShopSettingPage : public QWidget {
  Q_OBJECT
 public:
  PhotoShopSettingPage(std::shared_ptr<multi_window::WindowController> windowController,
                       const router_wrapper::RouteSettings& settings, QWidget* parent = nullptr);
  ~PhotoShopSettingPage() override;

  PhotoShopSettingBloc* bloc() const { return bloc_; }
  PhotoShopSettingView* view() const { return view_; }

 private:
  PhotoShopSettingBloc* bloc_;
  PhotoShopSettingView* view_;
};

}  // namespace ps_setting
