#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include "foundation/base/json.h"
#include "foundation/router_wrapper/page_route.h"
#include "foundation/router_wrapper/route_settings.h"

namespace router_wrapper {

class NavigatorKey;

using RouteFactory = std::function<std::unique_ptr<PageRoute>(const RouteSettings&)>;

// A window's stack of pages. Only the top page shows, except while a transition runs, when the
// page beneath shows through it.
class Navigator : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);
  // Completes every pending push with null.
  ~Navigator() override;

  // Builds the routes of the named calls; RouterX::generateRoute unless set.
  void setRouteFactory(RouteFactory factory);
  // Makes `key` reach this navigator (taking it from any other one).
  void attachKey(NavigatorKey& key);
  // The window's first page, shown at once without a transition. Only acts on an empty navigator.
  void showInitialRoute(const QString& name);

  // Each push completes when its route leaves the navigator, with the pop's result: null when it
  // was replaced, popped without a result, or destroyed with its window.
  QCoro::Task<Json> push(std::unique_ptr<PageRoute> route);
  QCoro::Task<Json> pushNamed(const QString& name);
  QCoro::Task<Json> pushReplacement(std::unique_ptr<PageRoute> route);
  QCoro::Task<Json> pushReplacementNamed(const QString& name);
  void pop(const Json& result = nullptr);
  bool canPop() const;

  PageRoute* currentRoute() const;
  // Bottom first; routes on their way out are not listed.
  QList<PageRoute*> routes() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class NavigatorKey;

  // A route taken off the stack that is still drawn: popped ones until their fade-out ends,
  // replaced ones until the route that replaced them has fully come in.
  struct Leaving {
    std::unique_ptr<PageRoute> route;
    PageRoute* replacedBy = nullptr;
    bool isDone = false;
  };

  std::unique_ptr<PageRoute> buildRoute(const QString& name);
  std::shared_ptr<PopCompleter> place(std::unique_ptr<PageRoute> route, bool animated);
  void updateVisibility();
  // Destroys the replaced routes still drawn beneath their replacement, which a new push covers.
  void retireReplaced();
  void disposeDone();
  void forget(PageRoute* route);
  bool isInStack(const PageRoute* route) const;

  RouteFactory factory_;
  NavigatorKey* key_ = nullptr;
  std::vector<std::unique_ptr<PageRoute>> stack_;
  std::vector<Leaving> leaving_;
  bool isDisposeQueued_ = false;
};

}  // namespace router_wrapper
