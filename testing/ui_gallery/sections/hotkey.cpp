#include <QDir>
#include <QFile>

#include "app/manager/hotkey_setting_manager.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/hotkey/hotkey_list_view.h"
#include "app/tool_windows/hotkey/hotkey_setting_bloc.h"
#include "app/tool_windows/hotkey/hotkey_setting_page.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_hotkey {

using ui_gallery::Gallery;

namespace {

void shotHotkeys(Gallery& gallery, const QString& name, int selectRow) {
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::HOTKEY);
  auto* window = new QWidget();
  window->resize(scale.windowSize());
  installOverlay(window);
  auto controller = std::make_shared<multi_window::WindowController>(70, [](const multi_window::WindowOperation&) {});
  auto* page = new hotkey::HotkeySettingPage(controller, router_wrapper::RouteSettings{}, window);
  page->resize(scale.windowSize());
  window->show();
  Gallery::wait(400);
  if (selectRow >= 0) {
    // What the key cell's tap does, without the pointer.
    page->bloc()->state()->selectedRow = selectRow;
    page->view()->list()->refresh();
    // The rebuilt rows fade in one after another; the last (partly shown) one starts after the others.
    Gallery::wait(400);
  }
  gallery.shotWindow(name, window);
  delete window;
}

}  // namespace

UI_GALLERY_SECTION(hotkey) {
  // A tool window's link to a hub that is never started: what the window sends stays queued.
  services_factory::register_<multi_window::MultiWindowService>(
      []() -> std::shared_ptr<multi_window::MultiWindowService> {
        return std::make_shared<multi_window::ToolWindowClient>(70, QStringLiteral("gallery-no-hub"), QString());
      });
  auto& manager = HotkeySettingManager::instance();
  QFile::remove(manager.path());
  base::runToCompletion(manager.initConfig());
  shotHotkeys(gallery, QStringLiteral("window"), -1);
  shotHotkeys(gallery, QStringLiteral("selected_row"), 2);
  QFile::remove(manager.path());
  QDir().mkpath(QFileInfo(manager.path()).absolutePath());
  QFile empty(manager.path());
  if (empty.open(QIODevice::WriteOnly)) empty.write("{\"list\":[]}");
  empty.close();
  shotHotkeys(gallery, QStringLiteral("empty"), -1);
  QFile::remove(manager.path());
}

}  // namespace gallery_hotkey
