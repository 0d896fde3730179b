#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "foundation/base/json.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/navigator_key.h"
#include "foundation/router_wrapper/page_route.h"
#include "foundation/router_wrapper/route_page.h"
#include "foundation/router_wrapper/route_settings.h"

namespace router_wrapper {

// The window's named routes. All state here is per window.
class RouterX {
 public:
  static constexpr int kFadeMs = 500;

  // The route table, looked up in list order; empty until the application fills it.
  static QList<RoutePage>& routePages();
  // The settings of the last page built from the table; empty before the first.
  static const std::optional<RouteSettings>& lastRouteSettings();

  // The root navigator's route factory: the table's page with a fade, or a page that names the
  // missing route.
  static std::unique_ptr<PageRoute> generateRoute(const RouteSettings& settings);
};

}  // namespace router_wrapper

// Navigation from anywhere in the window, through the root navigator that globalNavigatorKey
// reaches. Each call raises base::PlainTextError("please set globalNavigatorKey") while no
// navigator is attached; the push calls raise it as the error of their task.
namespace router_x {

inline constexpr const char* kNoNavigatorText = "please set globalNavigatorKey";

router_wrapper::NavigatorKey& globalNavigatorKey();

// Completes when the pushed page is popped, with the pop's result (null from pop()).
QCoro::Task<Json> pushNamed(QString routeName);
// Pushes in place of the current page; the replaced page's push completes with null.
QCoro::Task<Json> pushReplacementNamed(QString routeName);
void pop();
bool checkCanPop();

}  // namespace router_x

using router_wrapper::RouterX;
