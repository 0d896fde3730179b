#include <functional>
#include <memory>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/cloud/assets_manager.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/multi_window_service.h"
#include "app/platform/platform_manager.h"
#include "app/tool_windows/engine_list/ai_engine_list_page.h"
#include "app/widgets/ai_conn/ai_conn_settings_bloc.h"
#include "app/widgets/ai_conn/ai_conn_settings_page.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_engine_list {

using ai_engine::AIEngineItemEntity;
using ui_gallery::Gallery;

namespace {

QString engineGalleryUsrFolder() {
  if (services_factory::isRegistered<cloud::AssetsManager>())
    return services_factory::of<cloud::AssetsManager>().usrPath;
  static QTemporaryDir folder;
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = folder.path();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  return folder.path();
}

AIEngineItemEntity engineGallerySd(const QString& id, const QString& host, const QString& nickname, bool current) {
  AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(current, QStringLiteral("stable_diffusion"), id);
  entry.stableDiffusionCfg->host = host;
  if (!nickname.isEmpty()) entry.nickname = nickname;
  return entry;
}

// Writes the engine list and makes the window's manager read it.
void engineGalleryEngines(const QList<AIEngineItemEntity>& entries) {
  const QString folder = engineGalleryUsrFolder();
  Json list = Json::array();
  for (const AIEngineItemEntity& entry : entries) {
    list.push_back(entry.toJson());
    if (!entry.stableDiffusionCfg || entry.engine != QLatin1String("stable_diffusion")) continue;
    ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
    cfg.stable_diffusion.host = entry.stableDiffusionCfg->host;
    QFile settings(folder + QStringLiteral("/stable_diffusion_%1.json").arg(entry.id));
    settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
    settings.write(QByteArray::fromStdString(cfg.toJson().dump()));
  }
  QFile file(folder + QStringLiteral("/ai_cfg.json"));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(QByteArray::fromStdString(Json{{"list", list}}.dump()));
  file.close();
  base::runToCompletion(ai_engine::AIEngineManager::instance().loadFromFile(true));
}

// The window's calls to the main window need a multi-window service; a hub that never listens takes them.
void engineGalleryWindowService() {
  if (!services_factory::isRegistered<platform::PlatformManager>()) {
    auto platform = std::make_shared<platform::PlatformManager>();
    services_factory::register_<platform::PlatformManager>([platform] { return platform; });
  }
  if (services_factory::isRegistered<multi_window::MultiWindowService>()) return;
  static QTemporaryDir folder;
  multi_window::HubOptions options;
  options.serverName = folder.filePath(QStringLiteral("hub"));
  services_factory::registerInstance<multi_window::MultiWindowService>(
      std::make_shared<multi_window::MultiWindowHub>(options));
}

// Nothing listens at this address, so a test of it fails at once.
QString engineGalleryDownHost() { return QStringLiteral("http://127.0.0.1:9"); }

// The engine list window with its overlay; `act` runs once its cards show, then the window is written.
void shotEngineWindow(Gallery& gallery, const QString& name, const std::function<void(QWidget*)>& act = {},
                      int settleMs = 1200) {
  engineGalleryWindowService();
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::AI_ENGINE_LIST);
  auto* window = new QWidget();
  window->resize(scale.windowSize());
  auto controller = std::make_shared<multi_window::WindowController>(10, [](const multi_window::WindowOperation&) {});
  auto* page = new engine_list::AiEngineListPage(controller, router_wrapper::RouteSettings{}, window);
  page->setGeometry(window->rect());
  installOverlay(window);
  window->show();
  Gallery::wait(settleMs);
  if (act) {
    act(window);
    Gallery::wait(settleMs);
  }
  gallery.shotWindow(name, window);
  delete window;
}

AiConnSettingsPage* openConnDialog(const AIEngineItemEntity& entry, bool isNew) {
  Json arguments{{"entity", entry.toJson()}, {"isNew", isNew}};
  auto* page = new AiConnSettingsPage(router_wrapper::RouteSettings{QStringLiteral("dlg"), arguments});
  UIX::of().showDialog(page, false);
  return page;
}

}  // namespace

UI_GALLERY_SECTION(engine_list) {
  const bool zh = gallery.isChinese();
  const AIEngineItemEntity trial =
      AIEngineItemEntity::newDefEntity(false, QStringLiteral("server"), QStringLiteral("-9"));
  const AIEngineItemEntity local =
      engineGallerySd(QStringLiteral("a1"), QStringLiteral("http://127.0.0.1:7860"), QString(), false);
  const AIEngineItemEntity studio =
      engineGallerySd(QStringLiteral("b2"), QStringLiteral("http://192.168.31.20:7861"),
                      zh ? QStringLiteral("工作室的显卡服务器") : QStringLiteral("Studio GPU server"), false);
  const AIEngineItemEntity longOne = engineGallerySd(
      QStringLiteral("c3"), QStringLiteral("https://a-very-long-host-name.render-farm.example.com:7860/sd"),
      zh ? QStringLiteral("一个名字特别特别长的远程渲染农场引擎节点")
         : QStringLiteral("A remote render farm node with a long name"),
      false);

  // The built-in engine current and connected, three WebUI entries beside it.
  AIEngineItemEntity currentTrial = trial;
  currentTrial.curUse = true;
  engineGalleryEngines({currentTrial, local, studio, longOne});
  shotEngineWindow(gallery, QStringLiteral("window_trial_current"));

  // A WebUI entry current whose WebUI does not answer.
  AIEngineItemEntity failing = engineGallerySd(QStringLiteral("d4"), engineGalleryDownHost(),
                                               zh ? QStringLiteral("家里的电脑") : QStringLiteral("Home PC"), true);
  engineGalleryEngines({failing, trial, local, studio});
  shotEngineWindow(gallery, QStringLiteral("window_current_failing"));

  // No engines at all.
  engineGalleryEngines({});
  shotEngineWindow(gallery, QStringLiteral("window_empty"));

  engineGalleryEngines({currentTrial, local, studio});
  // The connection dialog for a new entry, opened by the add button.
  shotEngineWindow(gallery, QStringLiteral("dialog_new"), [](QWidget* window) {
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("addNewButton")), Qt::LeftButton);
  });
  // An existing entry: the delete button beside connect.
  shotEngineWindow(gallery, QStringLiteral("dialog_edit"), [studio](QWidget*) { openConnDialog(studio, false); });
  // A test on its way: the busy box in place of the connect button.
  shotEngineWindow(gallery, QStringLiteral("dialog_testing"), [studio](QWidget*) {
    AiConnSettingsPage* page = openConnDialog(studio, false);
    Gallery::wait(100);
    page->bloc()->state()->isConnecting = true;
    page->bloc()->refresh();
  });
  // A failed test: the dialog stays with what was typed, under the failure toast. Typed with an
  // ideograph that the host field drops.
  shotEngineWindow(gallery, QStringLiteral("dialog_error"), [](QWidget*) {
    AiConnSettingsPage* page = openConnDialog(AIEngineItemEntity::newDefEntity(), true);
    Gallery::wait(100);
    auto* host = page->findChild<QLineEdit*>(QStringLiteral("hostInput"));
    host->selectAll();
    QTest::keyClick(host, Qt::Key_Delete);
    for (const QChar c : engineGalleryDownHost() + QStringLiteral("主机"))
      QTest::sendKeyEvent(QTest::Click, host, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("connButton")), Qt::LeftButton);
    Gallery::wait(600);
  });
  // The built-in engine's form (no opener passes it, but it exists for the server entry).
  shotEngineWindow(gallery, QStringLiteral("dialog_server"), [trial](QWidget*) { openConnDialog(trial, false); });
}

}  // namespace gallery_engine_list
