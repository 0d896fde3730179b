#pragma once

#include <memory>

#include <QWidget>

#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_view.h"
#include "app/tool_windows/hotkey/hotkey_setting_bloc.h"

namespace hotkey {

class HotkeySuperList;

// The hotkey table under its column titles. The window's title and the column titles are fixed
// Chinese texts in every language.
class HotkeySettingView : public tool_frame::ToolWindowViewOf<HotkeySettingBloc> {
  Q_OBJECT
 public:
  static inline const QString kTitle = QStringLiteral("快捷键设置");

  HotkeySettingView(std::shared_ptr<multi_window::WindowController> windowController, HotkeySettingBloc* bloc);

  HotkeySuperList* list() const { return list_; }

 protected:
  void render() override;

 private:
  HotkeySuperList* list_ = nullptr;
};

// Tool window 70.
using HotkeySettingPage = tool_frame::ToolWindowPage<HotkeySettingBloc, HotkeySettingView, HotkeySettingInitEvent>;

}  // namespace hotkey
