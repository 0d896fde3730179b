/*
 * Captures gallery pictures of the app's dialogs. Each section calls shotDialog with a name, the
 * window the dialog belongs to, an opener, and an optional step that drives the shown dialog.
 * shotDialog builds a bare window at that window's scale, installs the overlay, runs the opener,
 * waits, runs the step on the top dialog view and writes the window. Some sections first set state
 * that the dialogs read: the Photoshop settings config, a fake HTTP server and download folder for
 * the upgrade flow, and the storage and account services for the share dialog. That state persists
 * into later shots until a section resets it.
 */
#include <functional>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/dialogs/app_upgrade_dialog.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/dialogs/help_dialogs.h"
#include "app/widgets/dialogs/ps_dialogs.h"
#include "app/widgets/dialogs/share_lang_dialogs.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/dropdown/animated_section.h"
#include "app/widgets/dropdown/custom_dropdown.h"
#include "app/widgets/dropdown/drop_down_field.h"
#include "app/widgets/dropdown/dropdown_overlay.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_dialogs {

using namespace dialogs;
using ui_gallery::Gallery;

namespace {

using multi_window::EnumWindow;

// The window a dialog shows in: the main window, or the tool window that opens it.
constexpr EnumWindow kMainWindow = EnumWindow::Null;
// The creative windows (style fusion, canvas extension) share the small dialogs of a generation.
constexpr EnumWindow kCreativeWindow = EnumWindow::ART_MERGE;

// Opens what `open` shows as a dialog over `kind` at its size and scale, lets `act` drive it, and
// writes the whole window: page, mask and dialog.
void shotDialog(Gallery& gallery, const QString& name, const EnumWindow& kind, const std::function<void()>& open,
                const std::function<void(QWidget* dialog)>& act = {}) {
  // A tool window takes the scale of its own kind; any kind that is not a tool window, kMainWindow
  // included, uses the main window's scale.
  const auto scale =
      kind.isToolWindow() ? ui_gallery::WindowScale::toolWindow(kind) : ui_gallery::WindowScale::mainWindow();
  auto* window = new QWidget();
  window->setAutoFillBackground(true);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor(0x2B, 0x2C, 0x31));
  window->setPalette(palette);
  // The family the entry page gives a window's views.
  QFont font = window->font();
  font.setFamily(QStringLiteral("ComicNeue"));
  window->setFont(font);
  window->resize(scale.windowSize());
  // The overlay is installed before `open` runs, so the dialog has this window's overlay to show
  // in.
  installOverlay(window);
  window->show();
  open();
  // The short wait lets the dialog lay out before `act` reaches it; the longer wait after `act`
  // lets its changes paint before the capture.
  Gallery::wait(30);
  // `act` receives the top dialog view as a plain QWidget and casts it back to the dialog type its
  // opener created.
  if (act) act(OverlayHost::current()->topDialogView());
  Gallery::wait(120);
  gallery.shotWindow(name, window);
  // Each shot gets a fresh window, which is deleted once it is written.
  delete window;
}

// Uses showDialog's default arguments; the share shot calls showDialog itself to pass its own mask
// colour.
void showView(QWidget* view) { UIX::of().showDialog(view); }

// The `chinese` flag picks every shown string; url, md5 and forceUpdate are passed through
// unchanged.
NewVersionEntity sampleVersion(bool chinese, const QString& url, const QString& md5, int forceUpdate) {
  NewVersionEntity e;
  e.title = chinese ? QStringLiteral("发现新版本 0.4.0") : QStringLiteral("Lumetra 0.4.0 is here");
  e.infoCode = chinese ? QStringLiteral("1. 新增画布扩展\n2. 生成速度提升 30%\n3. 修复已知问题")
                       : QStringLiteral("1. Canvas extension\n2. Generations 30% faster\n3. Bug fixes");
  e.cancelText = chinese ? QStringLiteral("以后再说") : QStringLiteral("Later");
  e.confirmText = chinese ? QStringLiteral("立即更新") : QStringLiteral("Update");
  e.completeText = chinese ? QStringLiteral("立即安装") : QStringLiteral("Install");
  e.url = url;
  e.md5 = md5;
  e.forceUpdate = forceUpdate;
  return e;
}

// Two entries share the name "Photoshop 2023" at different paths, so the list shows a repeated
// name; current_index 0 selects the first of them.
photoshop::PhotoshopSettingConfig sampleInstallations() {
  photoshop::PhotoshopSettingConfig config;
  config.photoshops = QList<photoshop::PhotoshopItem>{
      {"C:\\Program Files\\Adobe\\Photoshop 2023\\Photoshop.exe", "Photoshop 2023", "", ""},
      {"D:\\Apps\\Photoshop 2023\\Photoshop.exe", "Photoshop 2023", "", ""},
      {"C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe", "Adobe Photoshop 2024", "", ""},
  };
  config.current_name = "Photoshop 2023";
  config.current_index = 0;
  return config;
}

}  // namespace

UI_GALLERY_SECTION(confirm_dialogs) {
  shotDialog(gallery, "quit_large", kMainWindow, [] { TipDialogWidgets::showQuitDialog({}); });
  shotDialog(gallery, "delete_pic_large", kMainWindow, [] { TipDialogWidgets::showDeletePicDialog({}); });
  shotDialog(gallery, "cancel_gen_large", kMainWindow, [] { TipDialogWidgets::showCancelGenDialog({}); });
  shotDialog(gallery, "del_conn_small", EnumWindow::AI_ENGINE_LIST, [] { TipDialogWidgets::showDelConnDialog({}); });
  shotDialog(gallery, "delete_ps_small", EnumWindow::PS_SETTING, [] { TipDialogWidgets::showDeletePSDialog({}); });
  shotDialog(gallery, "cancel_gen_small", kCreativeWindow, [] { TipDialogWidgets::showCancelGenDialog({}, true); });
  shotDialog(gallery, "delete_history_small", kCreativeWindow,
             [] { TipDialogWidgets::showDeleteHistoryItemDialog({}); });
}

UI_GALLERY_SECTION(ps_dialogs) {
  shotDialog(gallery, "no_ps", kMainWindow, [] { showView(new NoPsDialog(photoshop::PhotoshopItem{})); });
  shotDialog(
      gallery, "no_ps_typed", kMainWindow, [] { showView(new NoPsDialog(photoshop::PhotoshopItem{})); },
      [](QWidget* dialog) {
        static_cast<NoPsDialog*>(dialog)->pathField()->setText(
            QStringLiteral("C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe"));
      });
  // The config is set only for the two PsOpenDialog shots and is emptied again below, so the
  // plug-in dialog and later sections see no installations.
  photoshop::PhotoshopSettingManager::instance().config = sampleInstallations();
  shotDialog(gallery, "ps_open", kMainWindow, [] { showView(new PsOpenDialog); });
  shotDialog(
      gallery, "ps_open_list", kMainWindow, [] { showView(new PsOpenDialog); },
      [](QWidget* dialog) {
        widgets::CustomDropdown* dropdown = static_cast<PsOpenDialog*>(dialog)->dropdown();
        dropdown->showOverlay();
        // If the dropdown has no overlay, the shot shows the closed dropdown. Otherwise the open
        // animation jumps to its end, so the list is captured fully open rather than
        // mid-animation.
        if (widgets::DropdownOverlay* panel = dropdown->overlay()) {
          QVariantAnimation* animation = panel->section()->animController();
          animation->setCurrentTime(animation->duration());
        }
      });
  photoshop::PhotoshopSettingManager::instance().config = {};
  shotDialog(gallery, "no_ps_plugin", kMainWindow, [] { showView(new NoPsPluginDialog); });
}

UI_GALLERY_SECTION(help_dialogs) {
  shotDialog(gallery, "ai_fail", kMainWindow, [] { showView(new AiFailDialog); });
  shotDialog(gallery, "help_large", kMainWindow, [] { showView(new HelpDialog(false)); });
  shotDialog(gallery, "help_small", kCreativeWindow, [] { showView(new HelpDialog(true)); });
}

UI_GALLERY_SECTION(upgrade_dialog) {
  const bool chinese = gallery.isChinese();
  QTemporaryDir downloads;
  fake_http::FakeHttpServer server;
  server.start();
  // A 1000-byte installer whose MD5 is computed from the same bytes, so the flow's checksum test
  // matches the download.
  const QByteArray installer(1000, 'i');
  const QString md5 = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex());
  // Qt holds back progress in a reply's first moments: the partial body comes a little later.
  server.route(
      "GET", "/slow/setup.exe",
      fake_http::FakeReply::bytes(installer).cutAfter(425, fake_http::FakeReply::Kind::headThenStall).after(300));
  // A 500 reply makes the download fail, which the failed_toast shot relies on.
  server.route("GET", "/broken/setup.exe", fake_http::FakeReply::text("down", 500));
  AppUpgradeFlow::Options options;
  // The temporary folder lives until the section ends; the ready shot's installer is written into
  // it.
  options.downloadFolder = [&downloads] { return downloads.path(); };
  options.os = OsKind::windows;

  // Path and forced flag are captured by value for each shot. Everything else is captured by
  // reference and outlives the call, since shotDialog runs the opener before it returns.
  const auto open = [&](const QString& path, int forced) {
    return
        [&, path, forced] { AppUpgradeDialog::show(sampleVersion(chinese, server.url(path), md5, forced), options); };
  };
  // Clicks download, then pumps events until `done` holds or 5000 ms pass; after a timeout the
  // shot captures whatever state the flow reached.
  const auto waitFor = [](QWidget* dialog, const std::function<bool(AppUpgradeFlow*)>& done) {
    auto* flow = static_cast<AppUpgradeDialog*>(dialog)->flow();
    flow->clickDownload();
    base::processEventsUntil([&] { return done(flow); }, 5000);
  };
  shotDialog(gallery, "offer", kMainWindow, open("/slow/setup.exe", 0));
  shotDialog(gallery, "offer_forced", kMainWindow, open("/slow/setup.exe", 1));
  shotDialog(gallery, "downloading", kMainWindow, open("/slow/setup.exe", 0), [&](QWidget* dialog) {
    waitFor(dialog, [](AppUpgradeFlow* flow) { return flow->progressText() == QLatin1String("42.5%"); });
  });
  shotDialog(gallery, "failed_toast", kMainWindow, open("/broken/setup.exe", 1), [&](QWidget* dialog) {
    // A failed download brings the flow back to its offer phase, under the failure toast.
    waitFor(dialog, [](AppUpgradeFlow* flow) { return flow->phase() == AppUpgradeFlow::Phase::offer; });
  });
  QFile file(downloads.path() + "/setup.exe");
  // With the full installer already in the download folder, the ready shot waits for the ready
  // phase.
  if (file.open(QIODevice::WriteOnly)) file.write(installer);
  file.close();
  shotDialog(gallery, "ready", kMainWindow, open("/ready/setup.exe", 0), [&](QWidget* dialog) {
    waitFor(dialog, [](AppUpgradeFlow* flow) { return flow->phase() == AppUpgradeFlow::Phase::ready; });
  });
}

UI_GALLERY_SECTION(share_lang_dialogs) {
  // Storage is set up and registered only once; the index screen section makes the same check.
  if (!services_factory::isRegistered<storage_wrapper::SP>()) {
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("gallery")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  }
  auto account = std::make_shared<AccountManager>();
  // The account manager is registered with sample login data, so the share dialog has a user code
  // and web address to show.
  services_factory::registerInstance<AccountManager>(account);
  LoginEntity login;
  login.userInfo.code = QStringLiteral("K7Q2M9");
  login.baseInfo.web_url = QStringLiteral("https://www.lumetra.app");
  account->setLoginData(login);
  shotDialog(gallery, "share", kMainWindow,
             [] { UIX::of().showDialog(new ShareDialog, true, theme::dialog::colors::shareMask); });
  // One shot for each language the switch dialog can be opened with.
  shotDialog(gallery, "lang_zh", kMainWindow, [] { showView(new SwitchLangDialog(Lang::zh_CN)); });
  shotDialog(gallery, "lang_en", kMainWindow, [] { showView(new SwitchLangDialog(Lang::en_US)); });
}

}  // namespace gallery_dialogs
