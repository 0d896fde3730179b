/*
 * Pictures the settings page three ways: alone at the size the main frame gives it, with the
 * sign-out question open, and inside a built frame with the toolbar and the navigation menu.
 * Storage is set up and registered only when it is missing. A new account manager with sample
 * login data is registered every time and replaces any earlier one. The first window is deleted
 * before the framed copy is built, and each picture has its own overlay, so dialogs stay inside
 * the window they belong to.
 */
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/theme/theme.h"
#include "app/ui/main/nav_menu_view.h"
#include "app/ui/settings/settings_page.h"
#include "app/ui/settings/settings_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_settings {

using ui_gallery::Gallery;

UI_GALLERY_SECTION(settings) {
  if (!services_factory::isRegistered<storage_wrapper::SP>()) {
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("gallery")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  }
  auto account = std::make_shared<AccountManager>();
  services_factory::registerInstance<AccountManager>(account);
  // Sample login data, so the page has account values to show.
  LoginEntity login;
  login.userInfo.uuid = QStringLiteral("8f3a2c71");
  login.userInfo.code = QStringLiteral("K7Q2M9");
  login.baseInfo.web_url = QStringLiteral("https://www.lumetra.app");
  account->setLoginData(login);

  const auto scale = ui_gallery::WindowScale::mainWindow();
  const QSize windowSize = scale.windowSize();
  // The settings page as the main frame shows it: right of the menu, under the title bar.
  auto* window = new QWidget();
  QFont font = window->font();
  font.setFamily(QStringLiteral("ComicNeue"));
  window->setFont(font);
  // The main window minus the menu width and the title-bar height, both turned into pixels with
  // sdPx, which is the area the frame leaves for a page.
  window->resize(windowSize -
                 QSize(widgets::sdPx(theme::frame::metrics::navWidth), widgets::sdPx(theme::frame::metrics::bodyTop)));
  auto* page = new SettingsPage({QStringLiteral("index"), nullptr}, window);
  page->resize(window->size());
  installOverlay(window);
  window->show();
  Gallery::wait(200);
  gallery.shotWindow(QStringLiteral("settings"), window);

  // The question opens through the overlay installed on this window, so it appears in the next
  // picture.
  page->view()->askSignOut();
  Gallery::wait(200);
  gallery.shotWindow(QStringLiteral("sign_out_question"), window);
  delete window;

  // The page where the frame shows it: beside the menu with its entry selected, under the title bar.
  QWidget* frame = new QWidget();
  frame->setFont(font);
  // Without auto-fill, the palette's Window color would not paint the frame's background.
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(theme::frame::colors::background));
  frame->setPalette(palette);
  frame->resize(windowSize);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(widgets::ToolBar::mainToolbar(frame, true));
  // A gap of 2 design pixels, scaled, under the toolbar.
  column->addSpacing(widgets::sdPx(2));
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  // Clicks on the menu are ignored.
  row->addWidget(new NavMenuView(1, [](int) {}));
  // Stretch 1 gives the page all the width the menu leaves. The row's own stretch below gives it
  // the height under the toolbar.
  row->addWidget(new SettingsPage({QStringLiteral("index"), nullptr}), 1);
  column->addLayout(row, 1);
  installOverlay(frame);
  frame->show();
  Gallery::wait(200);
  gallery.shotWindow(QStringLiteral("in_frame"), frame);
  delete frame;
}

}  // namespace gallery_settings
