#include "app/multi_window/window_pages.h"

#include "app/multi_window/hotkey/hotkey_setting_page.h"
#include "app/multi_window/hub/window_map.h"
#include "app/multi_window/ps_setting/photo_shop_setting_page.h"

namespace multi_window {

void installWindowPages() {
  // One line per tool window folder; a window without one opens empty.
  setWindowPage(
      EnumWindow::PS_SETTING,
      [](std::shared_ptr<WindowController> controller, const router_wrapper::RouteSettings& settings) -> QWidget* {
        return new ps_setting::PhotoShopSettingPage(std::move(controller), settings);
      });
  setWindowPage(
      EnumWindow::HOTKEY,
      [](std::shared_ptr<WindowController> controller, const router_wrapper::RouteSettings& settings) -> QWidget* {
        return new hotkey::HotkeySettingPage(std::move(controller), settings);
      });
}

}  // namespace multi_window
