#include "app/routes/routes.h"

#include "app/routes/window_pages.h"
#include "app/ui/login/account_login_page.h"
#include "app/ui/main/main_page.h"
#include "app/ui/splash/splash_page.h"

#include "foundation/router_wrapper/missing_page.h"
#include "foundation/router_wrapper/router_x.h"

namespace Routes {
namespace {
// Screens register their page builders here as they are written; until then a route opens the
// missing-page view of its name.
QWidget* notYetBuilt(const router_wrapper::RouteSettings& settings) {
  return new router_wrapper::MissingPage(settings.name);
}
}  // namespace

void initRoutes() {
  RouterX::routePages() = {
      {QStringLiteral("splash"), [](const router_wrapper::RouteSettings& s) -> QWidget* { return new SplashPage(s); }},
      {QStringLiteral("index"), [](const router_wrapper::RouteSettings& s) -> QWidget* { return new MainPage(s); }},
      {QStringLiteral("login"),
       [](const router_wrapper::RouteSettings& s) -> QWidget* { return new AccountLoginPage(s); }},
  };
  multi_window::installWindowPages();
}
}  // namespace Routes
