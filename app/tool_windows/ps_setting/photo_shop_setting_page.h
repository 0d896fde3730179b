/*
 * Declares the settings window's view, which builds its widgets from the bloc it is given. Also
 * declares the page type that joins that bloc, that view and PhotoShopSettingInitEvent in the
 * tool-window frame.
 */
#pragma once

#include <memory>

#include <QWidget>

#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_view.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_bloc.h"

namespace widgets {
class TextView;
}  // namespace widgets

namespace ps_setting {

class PhotoShopSuperList;

// The installations and the add button under the frame's title bar.
class PhotoShopSettingView : public tool_frame::ToolWindowViewOf<PhotoShopSettingBloc> {
  Q_OBJECT
 public:
  PhotoShopSettingView(std::shared_ptr<multi_window::WindowController> windowController, PhotoShopSettingBloc* bloc);

  // Both accessors return widgets made by the constructor, so they are non-null once it returns.
  PhotoShopSuperList* list() const { return list_; }
  QWidget* addButton() const { return addButton_; }

 protected:
  void render() override;

 private:
  PhotoShopSuperList* list_ = nullptr;
  QWidget* addButton_ = nullptr;
  // Kept so that render can reset the button text when the language changes.
  widgets::TextView* addText_ = nullptr;
};

// Tool window 30.
using PhotoShopSettingPage =
    tool_frame::ToolWindowPage<PhotoShopSettingBloc, PhotoShopSettingView, PhotoShopSettingInitEvent>;

}  // namespace ps_setting
