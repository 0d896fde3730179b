/*
 * Takes gallery pictures of the login screen in five states: empty, with a password error, with
 * the password shown, while loading, and with the test-service build flag on. Every picture goes
 * through shotLogin, which builds a new bloc and a window of the main-window design size, lets the
 * optional action type into the named line edits or change the bloc state, waits, and captures the
 * window. It then hides the shared loading indicator and deletes the window before closing the
 * bloc. The view holds a pointer to that stack bloc, so the window must be gone before the bloc
 * is.
 */
#include <functional>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/ui/login/account_login_bloc.h"
#include "app/ui/login/account_login_view.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_login {

using ui_gallery::Gallery;

namespace {

// The login screen in a main window of the design size; `act` types and taps before the picture.
void shotLogin(Gallery& gallery, const QString& name,
               const std::function<void(AccountLoginBloc&, QWidget*)>& act = {}) {
  const auto scale = ui_gallery::WindowScale::mainWindow();
  AccountLoginBloc bloc(router_wrapper::RouteSettings{QStringLiteral("login"), Json()});
  bloc.add(AccountLoginInitEvent{});
  auto* window = new QWidget;
  QFont font = window->font();
  font.setFamily(QStringLiteral("ComicNeue"));
  window->setFont(font);
  window->resize(scale.windowSize());
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AccountLoginView(&bloc));
  // The overlay sits on this window, so loading indicators and dialogs are drawn inside the
  // captured picture.
  installOverlay(window);
  window->show();
  // Lets the view lay out and show its fields before `act` looks them up by object name.
  Gallery::wait(60);
  if (act) act(bloc, window);
  Gallery::wait(120);
  gallery.shotWindow(name, window);
  // The loading indicator belongs to a shared singleton; without this the "loading" state would
  // carry into later pictures.
  LoadingManager::instance().hideLoading();
  delete window;
  bloc.close();
}

void typeInto(QWidget* window, const char* field, const QString& text) {
  // A field that is not found is skipped without a word. keyClicks sends real key events, so the
  // view's own text handling runs.
  if (auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(field))) QTest::keyClicks(edit, text);
}

}  // namespace

UI_GALLERY_SECTION(login) {
  shotLogin(gallery, QStringLiteral("empty"));
  shotLogin(gallery, QStringLiteral("errors"), [](AccountLoginBloc& bloc, QWidget* window) {
    typeInto(window, "loginEmail", QStringLiteral("ann@example"));
    typeInto(window, "loginPassword", QStringLiteral("123456"));
    // The error flag is set on the state by hand, and refresh makes the view redraw from it.
    bloc.state()->isPasswordError = true;
    bloc.refresh();
  });
  shotLogin(gallery, QStringLiteral("password_shown"), [](AccountLoginBloc& bloc, QWidget* window) {
    typeInto(window, "loginEmail", QStringLiteral("ann@example.com"));
    typeInto(window, "loginPassword", QStringLiteral("123456"));
    bloc.state()->isPasswordHidden = false;
    bloc.refresh();
  });
  shotLogin(gallery, QStringLiteral("loading"),
            [](AccountLoginBloc&, QWidget*) { LoadingManager::instance().showLoading(); });
  // The build flag is global, so its value is saved here and put back after the shot for the
  // sections that follow.
  const bool savedTestService = BuildConfig::get().testService;
  BuildConfig::mutableForTests().testService = true;
  shotLogin(gallery, QStringLiteral("test_service"));
  BuildConfig::mutableForTests().testService = savedTestService;
}

}  // namespace gallery_login
