/*
 * Pictures the installation settings tool window: with no list, with a three-entry list, with a
 * single current entry, and with the add, edit, error and edit-the-only-entry dialogs. Before each
 * picture, storeList rewrites the list file the manager singleton reads and resets its in-memory
 * config. shotWindow then builds a new page that starts from that state, runs an optional action,
 * captures the window, closes every open dialog and deletes the window. The section points the
 * manager at Windows and at an empty temporary assets folder, and at the end it removes the list
 * file and restores both settings.
 */
#include <functional>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_bloc.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_page.h"
#include "app/tool_windows/ps_setting/ps_config_dialog.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_ps_setting {

using photoshop::PhotoshopItem;
using photoshop::PhotoshopSettingConfig;
using photoshop::PhotoshopSettingManager;
using ui_gallery::Gallery;

namespace {

// Builds an entry under a fixed program folder. The path is always the folder followed by the
// executable name.
PhotoshopItem installation(const QString& folder, const QString& name) {
  PhotoshopItem item;
  item.dir = QStringLiteral("C:\\Program Files\\Adobe\\") + folder;
  item.exec = QStringLiteral("Photoshop.exe");
  item.path = item.dir + QStringLiteral("\\Photoshop.exe");
  item.name = name;
  return item;
}

// Writes the window's list, or removes it for a window that knows no installation.
void storeList(const std::optional<PhotoshopSettingConfig>& config) {
  auto& manager = PhotoshopSettingManager::instance();
  QFile::remove(manager.path());
  // Clears the in-memory config as well as the file, so that a page never sees the previous
  // picture's list.
  manager.config = PhotoshopSettingConfig();
  if (!config) return;
  // QFile does not create missing folders, so the folder is made first. If the open fails, no file
  // is written and the window sees no list.
  QDir().mkpath(QFileInfo(manager.path()).absolutePath());
  QFile out(manager.path());
  if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::fromStdString(config->toJson().dump()));
}

PhotoshopSettingConfig sampleList(bool chinese) {
  PhotoshopSettingConfig config;
  // Three entries; the second has a long localized name and the third a long folder name.
  config.photoshops = QList<PhotoshopItem>{
      installation(QStringLiteral("Adobe Photoshop 2024"), QStringLiteral("Adobe Photoshop 2024")),
      installation(QStringLiteral("Adobe Photoshop 2023"),
                   chinese ? QStringLiteral("工作室的 Photoshop 2023（设计组共用）")
                           : QStringLiteral("Studio Photoshop 2023 shared by the design team")),
      installation(QStringLiteral("Adobe Photoshop CC 2019 (64 Bit) Extended Edition With A Long Folder"),
                   QStringLiteral("PS CC 2019")),
  };
  // The index and the name both point at the middle entry.
  config.current_index = 1;
  config.current_name = config.photoshops->at(1).name;
  return config;
}

// The window with its page, then `act` on it, written as one picture with its dialogs and toasts.
void shotWindow(Gallery& gallery, const QString& name,
                const std::function<void(ps_setting::PhotoShopSettingPage*)>& act = {}) {
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::PS_SETTING);
  auto* window = new QWidget();
  window->resize(scale.windowSize());
  installOverlay(window);
  // The id matches the tool window client registered by the section, and the controller ignores
  // every operation.
  auto controller = std::make_shared<multi_window::WindowController>(30, [](const multi_window::WindowOperation&) {});
  auto* page = new ps_setting::PhotoShopSettingPage(controller, router_wrapper::RouteSettings{}, window);
  page->resize(scale.windowSize());
  window->show();
  Gallery::wait(400);
  if (act) {
    act(page);
    Gallery::wait(400);
  }
  gallery.shotWindow(name, window);
  while (QWidget* open = OverlayHost::current()->topDialogView()) UIX::of().closeDialogOf(open);
  delete window;
}

// Returns null when no dialog is open or when the top one is not the configuration form.
ps_setting::PSConfigDialog* topForm() {
  return qobject_cast<ps_setting::PSConfigDialog*>(OverlayHost::current()->topDialogView());
}

}  // namespace

UI_GALLERY_SECTION(ps_setting) {
  // A tool window's link to a hub that is never started: what the window sends stays queued.
  services_factory::register_<multi_window::MultiWindowService>(
      []() -> std::shared_ptr<multi_window::MultiWindowService> {
        return std::make_shared<multi_window::ToolWindowClient>(30, QStringLiteral("gallery-no-hub"), QString());
      });
  auto& manager = PhotoshopSettingManager::instance();
  const OsKind savedOs = manager.os();
  const QString savedAssets = manager.envAssetsPath();
  // The empty temporary folder serves as the assets path, so the window knows only the list
  // written by storeList. The folder is removed when the section ends.
  QTemporaryDir noKnownList;
  manager.setOs(OsKind::windows);
  manager.setEnvAssetsPath(noKnownList.path());

  storeList(std::nullopt);
  shotWindow(gallery, QStringLiteral("empty"));

  storeList(sampleList(gallery.isChinese()));
  shotWindow(gallery, QStringLiteral("list"));

  PhotoshopSettingConfig one;
  one.photoshops = QList<PhotoshopItem>{
      installation(QStringLiteral("Adobe Photoshop 2024"), QStringLiteral("Adobe Photoshop 2024"))};
  // Only the current name is set here; current_index keeps its default.
  one.current_name = one.photoshops->first().name;
  storeList(one);
  shotWindow(gallery, QStringLiteral("one_current"));

  storeList(sampleList(gallery.isChinese()));
  shotWindow(gallery, QStringLiteral("dialog_add"), [](ps_setting::PhotoShopSettingPage* page) {
    // `false` with no entry opens the dialog in add mode.
    page->bloc()->add(ps_setting::AddOrModifyPSEvent(false, std::nullopt));
  });
  shotWindow(gallery, QStringLiteral("dialog_edit"), [](ps_setting::PhotoShopSettingPage* page) {
    const auto& list = *PhotoshopSettingManager::instance().config.photoshops;
    // Opens the edit dialog for the middle entry, passing the entry and its index 1.
    page->bloc()->add(ps_setting::AddOrModifyPSEvent(true, list.at(1), 1));
  });
  shotWindow(gallery, QStringLiteral("dialog_error"), [](ps_setting::PhotoShopSettingPage* page) {
    page->bloc()->add(ps_setting::AddOrModifyPSEvent(false, std::nullopt));
    // Gives the dialog time to open. If none is open, the action returns and the picture shows no
    // form.
    Gallery::wait(60);
    ps_setting::PSConfigDialog* form = topForm();
    if (!form) return;
    form->pathField()->setText(QStringLiteral("D:\\Downloads\\setup.exe"));
    // setText does not emit textEdited, which Qt sends only for user edits, so it is emitted by
    // hand for the form to react as if the path were typed.
    emit form->pathField()->textEdited(form->pathField()->text());
    form->save();
  });
  storeList(one);
  shotWindow(gallery, QStringLiteral("dialog_edit_only_one"), [](ps_setting::PhotoShopSettingPage* page) {
    page->bloc()->add(
        ps_setting::AddOrModifyPSEvent(true, PhotoshopSettingManager::instance().config.photoshops->at(0), 0));
  });

  // Leaves no list file behind for later sections, then restores the OS and the assets path.
  storeList(std::nullopt);
  manager.setOs(savedOs);
  manager.setEnvAssetsPath(savedAssets);
}

}  // namespace gallery_ps_setting
