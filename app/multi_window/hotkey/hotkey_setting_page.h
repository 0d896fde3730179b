/*
 * Declares the hotkey window's view, which draws the table for a bloc it does not own, and the
 * page, which owns that bloc and the view.
 */
#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/multi_window/hub/window_controller.h"
#include "foundation/router_wrapper/route_settings.h"

namespace widgets {
class LoadingPageWrapper;
class ToolBarView;
}  // namespace widgets

namespace hotkey {

class HotkeySettingBloc;
class HotkeySuperList;

// Draws the hotkey table under its fixed title and column titles.
class HotkeySettingView : public QWidget {
  Q_OBJECT
 public:
  // Shown as the title bar text in every language.
  static inline const QString kTitle = QStringLiteral("快捷键设置");

  HotkeySettingView(HotkeySettingBloc* bloc, std::shared_ptr<multi_window::WindowController> windowController,
                    QWidget* parent = nullptr);

  HotkeySuperList* list() const { return list_; }
  widgets::ToolBarView* titleBar() const { return titleBar_; }
  widgets::LoadingPageWrapper* body() const { return wrapper_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  // Guarded, so that once the bloc is deleted render() and resizeEvent() see null and do nothing.
  QPointer<HotkeySettingBloc> bloc_;
  std::shared_ptr<multi_window::WindowController> windowController_;
  widgets::ToolBarView* titleBar_ = nullptr;
  widgets::LoadingPageWrapper* wrapper_ = nullptr;
  HotkeySuperList* list_ = nullptr;
};

// Tool window 70: makes the bloc, starts it and shows its view.
class HotkeySettingPage : public QWidget {
  Q_OBJECT
 public:
  HotkeySettingPage(std::shared_ptr<multi_window::WindowController> windowController,
                    const router_wrapper::RouteSettings& settings, QWidget* parent = nullptr);
  ~HotkeySettingPage() override;

  HotkeySettingBloc* bloc() const { return bloc_; }
  HotkeySettingView* view() const { return view_; }

 private:
  // Parented to the page, which closes it in its destructor before Qt deletes it.
  HotkeySettingBloc* bloc_;
  HotkeySettingView* view_;
};

}  // namespace hotkey
