/*
 * Keeps a per-window route table and the last built route's settings, and turns route names into
 * PageRoutes for the root navigator. The router_x functions reach that navigator through the
 * per-window NavigatorKey and forward to it, throwing PlainTextError while none is attached.
 */
#include "foundation/router_wrapper/router_x.h"

#include <cstdio>

#include "foundation/base/plain_text_error.h"
#include "foundation/base/window_scope.h"
#include "foundation/router_wrapper/fade_router.h"
#include "foundation/router_wrapper/missing_page.h"

namespace router_wrapper {
namespace {
struct RouterState {
  QList<RoutePage> routePages;
  std::optional<RouteSettings> lastRouteSettings;
};

// One RouterState per window scope, reached through its slot.
RouterState& state() { return base::WindowScope::current().slot<RouterState>(); }

// Straight to the standard output, not the log: it is the developer's trace of page opens.
void printOpening(const QString& name) {
  // The banner is a 49-dash rule, the page name line, then the same rule.
  const QString rule(49, QLatin1Char('-'));
  const QString text = rule + QLatin1Char('\n') + QStringLiteral("----打开新页面:") + name +
                       QString(14, QLatin1Char('-')) + QLatin1Char('\n') + rule + QLatin1Char('\n');
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}
}  // namespace

QList<RoutePage>& RouterX::routePages() { return state().routePages; }

const std::optional<RouteSettings>& RouterX::lastRouteSettings() { return state().lastRouteSettings; }

std::unique_ptr<PageRoute> RouterX::generateRoute(const RouteSettings& settings) {
  RouterState& router = state();
  RoutePageBuilder builder;
  bool isFound = false;
  // The first entry with a matching name wins, so a later duplicate is never built.
  for (const RoutePage& page : router.routePages) {
    if (page.name == settings.name) {
      // A copy: the builder may change the table while it runs.
      builder = page.builder;
      isFound = true;
      break;
    }
  }
  // An unknown name still yields a route, but with no fade and no banner, and lastRouteSettings is
  // left unchanged.
  if (!isFound) return std::make_unique<PageRoute>(settings, new MissingPage(settings.name));
  // Set before the builder runs, so it names this route even if the builder throws.
  router.lastRouteSettings = settings;
  printOpening(settings.name);
  // An entry without a builder passes a null page on.
  QWidget* page = builder ? builder(settings) : nullptr;
  return std::make_unique<FadeRouter>(page, kFadeMs, settings);
}

}  // namespace router_wrapper

namespace router_x {
namespace {
router_wrapper::Navigator& attachedNavigator() {
  router_wrapper::Navigator* navigator = globalNavigatorKey().currentState();
  // Inside the push coroutines this surfaces as the task's error; pop and checkCanPop throw it
  // directly.
  if (!navigator) throw base::PlainTextError(std::string(kNoNavigatorText));
  return *navigator;
}
}  // namespace

router_wrapper::NavigatorKey& globalNavigatorKey() {
  return base::WindowScope::current().slot<router_wrapper::NavigatorKey>();
}

QCoro::Task<Json> pushNamed(QString routeName) {
  QCoro::Task<Json> popped = attachedNavigator().pushNamed(routeName);
  co_return co_await std::move(popped);
}

QCoro::Task<Json> pushReplacementNamed(QString routeName) {
  QCoro::Task<Json> popped = attachedNavigator().pushReplacementNamed(routeName);
  co_return co_await std::move(popped);
}

void pop() { attachedNavigator().pop(); }

bool checkCanPop() { return attachedNavigator().canPop(); }

}  // namespace router_x
