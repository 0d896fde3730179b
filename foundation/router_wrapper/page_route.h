#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "foundation/base/json.h"
#include "foundation/router_wrapper/pop_completer.h"
#include "foundation/router_wrapper/route_settings.h"

namespace router_wrapper {

// One page on a navigator: the page, the settings it was opened with and its transition. Without a
// transition time the page simply appears, which is our desktop's default page transition.
class PageRoute : public QObject {
  Q_OBJECT
 public:
  // Takes ownership of `page` (a null page becomes an empty one).
  PageRoute(RouteSettings settings, QWidget* page, int transitionMs = 0);
  ~PageRoute() override;
  PageRoute(const PageRoute&) = delete;
  PageRoute& operator=(const PageRoute&) = delete;

  const RouteSettings& settings() const { return settings_; }
  QWidget* page() const { return page_; }
  // What the navigator stacks: the page inside the frame the transition draws on.
  QWidget* view() const { return view_; }
  int transitionMs() const { return transitionMs_; }

  // Runs from 0 to 1 while the route comes in and back to 0 when it is popped.
  QVariantAnimation* animation() const { return animation_; }
  double progress() const;
  bool isSettled() const;
  bool isAnimating() const;
  const std::shared_ptr<PopCompleter>& popped() const { return popped_; }

 signals:
  // The page went away while the route still held it (its window is closing, or someone deleted it).
  void pageDestroyed();

 protected:
  // Draws the route at animation value t (0 not yet in, 1 fully in).
  virtual void applyTransition(double t);

 private:
  friend class Navigator;
  void enter(bool animated);
  void leave();

  RouteSettings settings_;
  QPointer<QWidget> view_;
  QPointer<QWidget> page_;
  int transitionMs_;
  QVariantAnimation* animation_;
  std::shared_ptr<PopCompleter> popped_;
};

}  // namespace router_wrapper
