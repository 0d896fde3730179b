#include "foundation/router_wrapper/navigator.h"

#include <algorithm>

#include <QMetaObject>
#include <QPointer>

#include "foundation/router_wrapper/navigator_key.h"
#include "foundation/router_wrapper/router_x.h"

namespace router_wrapper {

Navigator::Navigator(QWidget* parent) : QWidget(parent) {}

Navigator::~Navigator() {
  if (key_) {
    key_->navigator_ = nullptr;
    key_ = nullptr;
  }
  // Take the routes out first: a route that is being destroyed must not be found in our lists.
  auto leaving = std::move(leaving_);
  auto stack = std::move(stack_);
  leaving.clear();
  while (!stack.empty()) stack.pop_back();
}

void Navigator::setRouteFactory(RouteFactory factory) { factory_ = std::move(factory); }

void Navigator::attachKey(NavigatorKey& key) {
  if (key_ == &key) return;
  if (key_) key_->navigator_ = nullptr;
  if (key.navigator_) key.navigator_->key_ = nullptr;
  key.navigator_ = this;
  key_ = &key;
}

void Navigator::showInitialRoute(const QString& name) {
  if (!stack_.empty()) return;
  place(buildRoute(name), false);
}

QCoro::Task<Json> Navigator::push(std::unique_ptr<PageRoute> route) {
  retireReplaced();
  return waitForPop(place(std::move(route), true));
}

QCoro::Task<Json> Navigator::pushNamed(const QString& name) {
  // Before the page is built: it must find nothing of the page it covers for good.
  retireReplaced();
  return push(buildRoute(name));
}

QCoro::Task<Json> Navigator::pushReplacement(std::unique_ptr<PageRoute> route) {
  retireReplaced();
  if (stack_.empty()) return push(std::move(route));
  std::unique_ptr<PageRoute> old = std::move(stack_.back());
  stack_.pop_back();
  old->popped()->complete(nullptr);
  leaving_.push_back(Leaving{std::move(old), route.get(), false});
  return waitForPop(place(std::move(route), true));
}

QCoro::Task<Json> Navigator::pushReplacementNamed(const QString& name) {
  retireReplaced();
  return pushReplacement(buildRoute(name));
}

void Navigator::pop(const Json& result) {
  if (stack_.empty()) return;
  std::unique_ptr<PageRoute> route = std::move(stack_.back());
  stack_.pop_back();
  PageRoute* popped = route.get();
  leaving_.push_back(Leaving{std::move(route), nullptr, false});
  popped->popped()->complete(result);
  popped->leave();
  updateVisibility();
}

bool Navigator::canPop() const { return stack_.size() > 1; }

PageRoute* Navigator::currentRoute() const { return stack_.empty() ? nullptr : stack_.back().get(); }

QList<PageRoute*> Navigator::routes() const {
  QList<PageRoute*> list;
  for (const auto& route : stack_) list.append(route.get());
  return list;
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const auto& route : stack_) {
    if (QWidget* view = route->view()) view->setGeometry(rect());
  }
  for (const auto& leaving : leaving_) {
    if (QWidget* view = leaving.route->view()) view->setGeometry(rect());
  }
}

std::unique_ptr<PageRoute> Navigator::buildRoute(const QString& name) {
  const RouteSettings settings{name, nullptr};
  return factory_ ? factory_(settings) : RouterX::generateRoute(settings);
}

std::shared_ptr<PopCompleter> Navigator::place(std::unique_ptr<PageRoute> route, bool animated) {
  PageRoute* placed = route.get();
  std::shared_ptr<PopCompleter> completer = placed->popped();
  QWidget* view = placed->view();
  view->setParent(this);
  view->setGeometry(rect());
  connect(placed->animation(), &QAbstractAnimation::finished, this, &Navigator::updateVisibility);
  // Queued: the signal comes from inside the page's destructor.
  connect(
      placed, &PageRoute::pageDestroyed, this,
      [this, guard = QPointer<PageRoute>(placed)] {
        if (guard) forget(guard);
      },
      Qt::QueuedConnection);
  stack_.push_back(std::move(route));
  view->show();
  view->raise();
  placed->enter(animated);
  updateVisibility();
  return completer;
}

void Navigator::updateVisibility() {
  bool isCovered = false;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (QWidget* view = (*it)->view()) view->setVisible(!isCovered);
    if ((*it)->isSettled()) isCovered = true;
  }
  bool hasDone = false;
  for (auto& leaving : leaving_) {
    if (leaving.isDone) continue;
    const bool isStillDrawn = leaving.replacedBy ? isInStack(leaving.replacedBy) && !leaving.replacedBy->isSettled()
                                                 : leaving.route->isAnimating();
    if (isStillDrawn) continue;
    if (QWidget* view = leaving.route->view()) view->hide();
    leaving.isDone = true;
    hasDone = true;
  }
  // Deferred: this may run inside the finished signal of the very animation a route owns.
  if (hasDone && !isDisposeQueued_) {
    isDisposeQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { disposeDone(); }, Qt::QueuedConnection);
  }
}

void Navigator::retireReplaced() {
  // A replaced route is drawn only while its replacement comes in on top; a route pushed above that one
  // covers both. Its page goes now, not when a fade it is no longer part of ends: a page that is still
  // alive would hand the page built next whatever of the window it holds (a sign-out followed at once
  // by a login would build the new main frame while the old one still runs its generation).
  std::vector<std::unique_ptr<PageRoute>> doomed;
  auto firstReplaced =
      std::stable_partition(leaving_.begin(), leaving_.end(), [](const Leaving& l) { return !l.replacedBy; });
  for (auto it = firstReplaced; it != leaving_.end(); ++it) {
    if (QWidget* view = it->route->view()) view->hide();
    doomed.push_back(std::move(it->route));
  }
  // Out of our lists before they are destroyed: a route that is being destroyed must not be found here.
  leaving_.erase(firstReplaced, leaving_.end());
}

void Navigator::disposeDone() {
  isDisposeQueued_ = false;
  std::vector<std::unique_ptr<PageRoute>> doomed;
  auto firstDone = std::stable_partition(leaving_.begin(), leaving_.end(), [](const Leaving& l) { return !l.isDone; });
  for (auto it = firstDone; it != leaving_.end(); ++it) doomed.push_back(std::move(it->route));
  leaving_.erase(firstDone, leaving_.end());
}

void Navigator::forget(PageRoute* route) {
  auto inStack = std::find_if(stack_.begin(), stack_.end(), [route](const auto& r) { return r.get() == route; });
  if (inStack != stack_.end()) {
    std::unique_ptr<PageRoute> gone = std::move(*inStack);
    stack_.erase(inStack);
  }
  for (auto& leaving : leaving_) {
    if (leaving.route.get() == route) leaving.isDone = true;
  }
  updateVisibility();
  disposeDone();
}

bool Navigator::isInStack(const PageRoute* route) const {
  return std::any_of(stack_.begin(), stack_.end(), [route](const auto& r) { return r.get() == route; });
}

}  // namespace router_wrapper
