/*
 * Exercises the router wrapper against real Qt widgets. RouterX resolves a route name through its
 * routePages table into a FadeRouter or a missing-page route, Navigator keeps the stack of
 * PageRoutes, and the router_x free functions reach the navigator through the window's
 * globalNavigatorKey. A push is a coroutine that completes with the value its page is popped with,
 * so tests watch pushes through record() and pump the event loop with drain() or waitFor().
 * Transitions are real QVariantAnimations: tests pause them or jump their time to check opacity,
 * visibility and when replaced pages are destroyed.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "foundation/base/async.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/base/window_scope.h"
#include "foundation/router_wrapper/fade_router.h"
#include "foundation/router_wrapper/missing_page.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"

using router_wrapper::FadeRouter;
using router_wrapper::MissingPage;
using router_wrapper::Navigator;
using router_wrapper::PageRoute;
using router_wrapper::RoutePage;
using router_wrapper::RouteSettings;

namespace {
// The text every router_x call raises when no navigator is attached to the current window's key.
const QString kNoNavigator = QStringLiteral("please set globalNavigatorKey");

// A page that says which table entry built it.
RoutePage labelled(const QString& name, const QString& tag = QString()) {
  // name and tag are copied into the builder. The object name lets a test tell which of several
  // same-named entries built the page, falling back to the name when no tag is given.
  return {name, [name, tag](const RouteSettings&) {
            auto* label = new QLabel(name);
            label->setObjectName(tag.isEmpty() ? name : tag);
            return label;
          }};
}

// Result of a watched push: isDone is set only after the task has ended, with either a value or a
// PlainTextError whose text lands in error.
struct Outcome {
  bool isDone = false;
  Json value;
  QString error;
};

// Only PlainTextError is caught, and isDone is set after either outcome, so a test can tell an
// unfinished push from a failed one.
QCoro::Task<void> record(QCoro::Task<Json> task, std::shared_ptr<Outcome> out) {
  try {
    out->value = co_await std::move(task);
  } catch (const base::PlainTextError& e) {
    out->error = e.text();
  }
  out->isDone = true;
}

// Starts the push without awaiting it. The coroutine holds its own copy of the shared Outcome, so
// the result stays valid even if the test drops its handle.
std::shared_ptr<Outcome> watch(QCoro::Task<Json> task) {
  auto out = std::make_shared<Outcome>();
  base::launch(record(std::move(task), out), QStringLiteral("push"));
  return out;
}

// One pass over pending Qt events, without waiting for new ones.
void drain() { QCoreApplication::processEvents(); }

// Pumps events until the push has finished; tests assert on the returned flag.
bool waitFor(const std::shared_ptr<Outcome>& out) {
  return base::processEventsUntil([&] { return out->isDone; });
}

// Ends a route's running transition in whichever direction it runs, without waiting for it.
void finishTransition(PageRoute* route) {
  // A forward animation jumps to its duration and a backward one to zero, so both a fade-in and a
  // fade-out reach their end.
  QVariantAnimation* animation = route->animation();
  animation->setCurrentTime(animation->direction() == QAbstractAnimation::Forward ? animation->duration() : 0);
}

// Route names from the bottom of the stack to the top, as the tests' expected lists show.
QStringList names(const Navigator& navigator) {
  QStringList list;
  for (PageRoute* route : navigator.routes()) list << route->settings().name;
  return list;
}

// Fast-out-slow-in solved independently of Qt: the cubic bezier (0.4, 0.0) (0.2, 1.0) by bisection.
double fastOutSlowIn(double t) {
  // One coordinate of a cubic Bezier with end values 0 and 1 and control values a and b, at
  // parameter s.
  auto bezier = [](double a, double b, double s) {
    return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s;
  };
  // The x coordinate (controls 0.4 and 0.2) rises steadily from 0 to 1, so bisection keeps t
  // between x(lo) and x(hi). Sixty halvings pin s far beyond double precision, and the y
  // coordinate (controls 0.0 and 1.0) at that s is the eased value.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (bezier(0.4, 0.2, mid) < t ? lo : hi) = mid;
  }
  return bezier(0.0, 1.0, (lo + hi) / 2);
}

class RouterTest : public ::testing::Test {
 protected:
  // The table is shared static state that some tests replace, so each test starts again from three
  // plain pages.
  void SetUp() override { RouterX::routePages() = {labelled("splash"), labelled("a"), labelled("b")}; }

  // The window's root: attached to the key, first route "splash".
  Navigator& makeRoot() {
    root = std::make_unique<Navigator>();
    root->resize(320, 480);
    // Attaching to the key is what lets the free router_x functions find this navigator.
    root->attachKey(router_x::globalNavigatorKey());
    root->showInitialRoute(QStringLiteral("splash"));
    root->show();
    return *root;
  }

  base::WindowScope scope;
  std::unique_ptr<Navigator> root;
};
}  // namespace

TEST_F(RouterTest, TheFirstTableEntryWithTheNameBuildsThePage) {
  // Two entries are named "a": the one listed first wins, and generateRoute also stores the
  // settings as the last ones built.
  RouterX::routePages() = {labelled("b"), labelled("a", "first"), labelled("a", "second")};
  const RouteSettings settings{"a", Json{{"id", 7}}};

  std::unique_ptr<PageRoute> route = RouterX::generateRoute(settings);

  auto* fade = dynamic_cast<FadeRouter*>(route.get());
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->page()->objectName(), "first");
  // A page found in the table gets a FadeRouter with a 500 ms transition.
  EXPECT_EQ(fade->transitionMs(), 500);
  EXPECT_EQ(fade->settings().name, "a");
  EXPECT_EQ(fade->settings().arguments, settings.arguments);
  ASSERT_TRUE(RouterX::lastRouteSettings().has_value());
  EXPECT_EQ(RouterX::lastRouteSettings()->name, "a");
  EXPECT_EQ(RouterX::lastRouteSettings()->arguments, settings.arguments);
}

TEST_F(RouterTest, AFoundRoutePrintsItsOpeningToStandardOutput) {
  testing::internal::CaptureStdout();
  auto route = RouterX::generateRoute({"splash", nullptr});
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out,
            "-------------------------------------------------\n"
            "----打开新页面:splash--------------\n"
            "-------------------------------------------------\n");
}

TEST_F(RouterTest, AMissingRouteShowsItsNameAndLeavesTheLastSettings) {
  testing::internal::CaptureStdout();
  // A name missing from the table prints nothing, yields a route that is not a FadeRouter, and
  // leaves lastRouteSettings unset.
  auto before = RouterX::generateRoute({"nowhere", nullptr});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(RouterX::lastRouteSettings().has_value());
  EXPECT_EQ(dynamic_cast<FadeRouter*>(before.get()), nullptr);

  auto found = RouterX::generateRoute({"a", Json{{"k", 1}}});
  // After a found route, a missing one leaves the stored settings at the found route's.
  auto after = RouterX::generateRoute({"nowhere", nullptr});
  ASSERT_TRUE(RouterX::lastRouteSettings().has_value());
  EXPECT_EQ(RouterX::lastRouteSettings()->name, "a");
  EXPECT_EQ(RouterX::lastRouteSettings()->arguments, (Json{{"k", 1}}));

  // On a real navigator the page says which name was asked for, centred.
  Navigator& navigator = makeRoot();
  auto pushed = watch(router_x::pushNamed(QStringLiteral("nowhere")));
  PageRoute* top = navigator.currentRoute();
  auto* missing = qobject_cast<MissingPage*>(top->page());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->text(), "页面丢失了 nowhere");
  auto* label = missing->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(label->alignment() & Qt::AlignVCenter);
  EXPECT_TRUE(top->view()->isVisible());
  // Showing the initial splash stored its settings, and pushing the missing name left them in
  // place.
  EXPECT_EQ(RouterX::lastRouteSettings()->name, "splash");
}

TEST_F(RouterTest, PoppingCompletesThePendingPushWithThePopResult) {
  Navigator& navigator = makeRoot();

  // The push stays unfinished while its page is on the stack, and a pop without a value completes
  // it with null.
  auto first = watch(router_x::pushNamed(QStringLiteral("a")));
  drain();
  EXPECT_FALSE(first->isDone);
  EXPECT_EQ(names(navigator), (QStringList{"splash", "a"}));
  router_x::pop();
  ASSERT_TRUE(waitFor(first));
  EXPECT_TRUE(first->value.is_null());
  EXPECT_TRUE(first->error.isEmpty());
  EXPECT_EQ(names(navigator), QStringList{"splash"});

  // The navigator's own pop can hand a result back to the pusher.
  auto second = watch(router_x::pushNamed(QStringLiteral("b")));
  // A value given to Navigator::pop becomes the push's result.
  navigator.pop(Json{{"picked", 3}});
  ASSERT_TRUE(waitFor(second));
  EXPECT_EQ(second->value, (Json{{"picked", 3}}));
}

TEST_F(RouterTest, PushReplacementTakesThePlaceOfTheCurrentPage) {
  Navigator& navigator = makeRoot();
  auto a = watch(router_x::pushNamed(QStringLiteral("a")));
  // a's fade-in is ended first, so the replacement starts over a settled page.
  finishTransition(navigator.currentRoute());
  QPointer<QWidget> aPage = navigator.currentRoute()->page();

  auto b = watch(router_x::pushReplacementNamed(QStringLiteral("b")));

  EXPECT_EQ(names(navigator), (QStringList{"splash", "b"}));
  PageRoute* bRoute = navigator.currentRoute();
  // Pausing b's fade-in keeps the replaced page alive long enough to check that it still shows
  // beneath.
  bRoute->animation()->pause();
  ASSERT_TRUE(waitFor(a));  // at once, not when the replaced page is finally removed
  EXPECT_TRUE(a->value.is_null());
  EXPECT_FALSE(b->isDone);
  // The replaced page stays under the incoming one until it has fully faded in.
  ASSERT_FALSE(aPage.isNull());
  EXPECT_TRUE(aPage->isVisible());
  // Once b has fully faded in, the replaced page is destroyed after an event pass.
  finishTransition(bRoute);
  drain();
  EXPECT_TRUE(aPage.isNull());

  router_x::pop();
  ASSERT_TRUE(waitFor(b));
  EXPECT_TRUE(b->value.is_null());
  EXPECT_EQ(names(navigator), QStringList{"splash"});
}

// A page replaced and then covered by a further push before its replacement has come in (a sign-out and
// a quick login) goes at once: the next page is built without it, and nothing shows it beneath.
TEST_F(RouterTest, APushOverAReplacementStillComingInRemovesTheReplacedPageFirst) {
  // Runs once with pushNamed and once with pushReplacementNamed, each over a replacement that is
  // still fading in.
  struct Case {
    const char* what;
    QCoro::Task<Json> (*push)(QString);
  };
  const Case cases[] = {{"push", &router_x::pushNamed}, {"push replacement", &router_x::pushReplacementNamed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<QWidget> aPage;
    bool isReplacedGoneWhenBuilt = false;
    // Page c's builder notes whether the replaced page a was already destroyed at the moment the
    // new route is built.
    RouterX::routePages().append({QStringLiteral("c"), [&](const RouteSettings&) {
                                    isReplacedGoneWhenBuilt = aPage.isNull();
                                    return new QLabel(QStringLiteral("c"));
                                  }});
    Navigator& navigator = makeRoot();
    watch(router_x::pushNamed(QStringLiteral("a")));
    finishTransition(navigator.currentRoute());
    aPage = navigator.currentRoute()->page();
    watch(router_x::pushReplacementNamed(QStringLiteral("b")));
    QPointer<QWidget> bPage = navigator.currentRoute()->page();
    // b's fade-in is paused, which alone would keep the replaced page a alive.
    navigator.currentRoute()->animation()->pause();
    ASSERT_FALSE(aPage.isNull());

    watch(c.push(QStringLiteral("c")));

    EXPECT_TRUE(isReplacedGoneWhenBuilt);
    EXPECT_TRUE(aPage.isNull());
    const QStringList expected =
        c.push == &router_x::pushNamed ? QStringList{"splash", "b", "c"} : QStringList{"splash", "c"};
    EXPECT_EQ(names(navigator), expected);
    // Once the new page is in, only it shows.
    finishTransition(navigator.currentRoute());
    drain();
    EXPECT_TRUE(navigator.currentRoute()->page()->isVisible());
    // b is either gone, because it was replaced, or hidden under the settled c.
    EXPECT_TRUE(bPage.isNull() || !bPage->isVisible());
    // The navigator and the extra table entry are dropped at the end of each pass, so the next
    // case starts from the fixture's state.
    root.reset();
    RouterX::routePages().removeLast();
  }
}

TEST_F(RouterTest, CheckCanPopSaysWhetherAPageLiesUnderTheTop) {
  makeRoot();
  // With only the splash page, nothing lies beneath the top, so there is nothing to pop.
  EXPECT_FALSE(router_x::checkCanPop());
  auto a = watch(router_x::pushNamed(QStringLiteral("a")));
  EXPECT_TRUE(router_x::checkCanPop());
  auto b = watch(router_x::pushReplacementNamed(QStringLiteral("b")));
  // Replacing a with b still leaves splash under the top.
  EXPECT_TRUE(router_x::checkCanPop());
  router_x::pop();
  EXPECT_FALSE(router_x::checkCanPop());
}

TEST_F(RouterTest, EveryCallWithoutAnAttachedNavigatorRaisesTheText) {
  auto expectAllRaise = [] {
    // Neither push kind may throw when the task is created; the missing navigator surfaces only
    // when the task runs.
    for (const auto& push : {&router_x::pushNamed, &router_x::pushReplacementNamed}) {
      QCoro::Task<Json> task;
      ASSERT_NO_THROW(task = push(QStringLiteral("a")));  // the error belongs to the task
      try {
        base::runToCompletion(std::move(task));
        ADD_FAILURE() << "push completed without a navigator";
      } catch (const base::PlainTextError& e) {
        EXPECT_EQ(e.text(), kNoNavigator);
      }
    }
    // pop and checkCanPop are not tasks, so they raise at the call itself.
    try {
      router_x::pop();
      ADD_FAILURE() << "pop without a navigator";
    } catch (const base::PlainTextError& e) {
      EXPECT_EQ(e.text(), kNoNavigator);
    }
    try {
      router_x::checkCanPop();
      ADD_FAILURE() << "checkCanPop without a navigator";
    } catch (const base::PlainTextError& e) {
      EXPECT_EQ(e.text(), kNoNavigator);
    }
  };

  expectAllRaise();
  // Every push failed before any route was built.
  EXPECT_FALSE(RouterX::lastRouteSettings().has_value());  // nothing was built

  // A navigator that was attached and is gone again leaves the key detached.
  makeRoot();
  EXPECT_TRUE(router_x::globalNavigatorKey().isAttached());
  // Destroying the navigator detaches it from the key, after which every call raises again.
  root.reset();
  EXPECT_FALSE(router_x::globalNavigatorKey().isAttached());
  expectAllRaise();
}

TEST_F(RouterTest, ThePageFadesInAlongFastOutSlowInAndBackOutOnPop) {
  Navigator& navigator = makeRoot();
  PageRoute* splash = navigator.currentRoute();
  // The first page is simply there.
  ASSERT_NE(dynamic_cast<FadeRouter*>(splash), nullptr);
  // The initial route is shown at full opacity and is already settled, with no transition to wait
  // for.
  EXPECT_DOUBLE_EQ(static_cast<FadeRouter*>(splash)->opacity(), 1.0);
  EXPECT_TRUE(splash->isSettled());

  auto pushed = watch(router_x::pushNamed(QStringLiteral("a")));
  auto* fade = dynamic_cast<FadeRouter*>(navigator.currentRoute());
  ASSERT_NE(fade, nullptr);
  QVariantAnimation* animation = fade->animation();
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  animation->pause();
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(fade->view()->graphicsEffect());
  ASSERT_NE(effect, nullptr);

  // The fade runs from 0.1 to 1.0 over 500 ms, and the opacity effect is enabled only while the
  // transition runs.
  animation->setCurrentTime(0);
  EXPECT_DOUBLE_EQ(fade->opacity(), 0.1);
  EXPECT_NEAR(effect->opacity(), 0.1, 1e-9);
  EXPECT_TRUE(effect->isEnabled());
  EXPECT_TRUE(splash->view()->isVisible());  // shows through while the new page comes in

  animation->setCurrentTime(250);
  // Halfway in time is not halfway in opacity: progress follows the fast-out-slow-in curve, with a
  // 2e-3 margin between Qt's easing and the independent solution.
  EXPECT_NEAR(fade->opacity(), 0.1 + 0.9 * fastOutSlowIn(0.5), 2e-3);

  animation->setCurrentTime(500);
  EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
  EXPECT_TRUE(fade->isSettled());
  EXPECT_FALSE(effect->isEnabled());
  // Once the transition is settled, the page beneath is hidden and the effect is disabled.
  EXPECT_FALSE(splash->view()->isVisible());  // only the top page shows
  EXPECT_TRUE(fade->view()->isVisible());

  QPointer<QWidget> page = fade->page();
  router_x::pop();
  // Pop reverses the same animation, so the fade-out retraces the curve and shows the page below
  // again.
  EXPECT_EQ(animation->direction(), QAbstractAnimation::Backward);
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  EXPECT_TRUE(splash->view()->isVisible());
  EXPECT_TRUE(fade->view()->isVisible());
  animation->setCurrentTime(250);
  EXPECT_NEAR(fade->opacity(), 0.1 + 0.9 * fastOutSlowIn(0.5), 2e-3);
  animation->setCurrentTime(0);
  EXPECT_DOUBLE_EQ(fade->opacity(), 0.1);
  // The route is removed once it has reached time zero and an event pass has run.
  drain();
  EXPECT_TRUE(page.isNull());  // gone once it has faded out
}

TEST_F(RouterTest, APopDuringTheFadeInTurnsBackFromWhereItIs) {
  Navigator& navigator = makeRoot();
  auto pushed = watch(router_x::pushNamed(QStringLiteral("a")));
  // QPointer is used so the test can observe the route destroying itself after the pop.
  QPointer<FadeRouter> fade = dynamic_cast<FadeRouter*>(navigator.currentRoute());
  ASSERT_FALSE(fade.isNull());
  fade->animation()->pause();
  fade->animation()->setCurrentTime(100);
  const double midway = fade->opacity();

  // A pop during the fade-in reverses from the current time rather than restarting, so the opacity
  // does not jump.
  navigator.pop();

  EXPECT_EQ(fade->animation()->direction(), QAbstractAnimation::Backward);
  EXPECT_EQ(fade->animation()->state(), QAbstractAnimation::Running);
  EXPECT_DOUBLE_EQ(fade->opacity(), midway);
  // The animation now runs backward, so finishTransition sends it to zero.
  finishTransition(fade);
  drain();
  EXPECT_TRUE(fade.isNull());
  ASSERT_TRUE(waitFor(pushed));
  EXPECT_TRUE(pushed->value.is_null());
}

TEST_F(RouterTest, ClosingTheWindowCompletesEveryPendingPushWithNull) {
  makeRoot();
  auto a = watch(router_x::pushNamed(QStringLiteral("a")));
  auto b = watch(router_x::pushNamed(QStringLiteral("b")));

  // Destroying the navigator finishes every pending push with null, not with an error.
  root.reset();

  ASSERT_TRUE(waitFor(a));
  ASSERT_TRUE(waitFor(b));
  EXPECT_TRUE(a->value.is_null());
  EXPECT_TRUE(b->value.is_null());
  EXPECT_TRUE(a->error.isEmpty());
}

TEST_F(RouterTest, APageDestroyedOnItsOwnLeavesTheStackAndCompletesItsPush) {
  Navigator& navigator = makeRoot();
  auto a = watch(router_x::pushNamed(QStringLiteral("a")));
  finishTransition(navigator.currentRoute());
  PageRoute* splash = navigator.routes().first();
  EXPECT_FALSE(splash->view()->isVisible());

  // The page widget is deleted directly, without a pop. Its route still leaves the stack, its push
  // completes with null, and splash becomes visible again.
  delete navigator.currentRoute()->page();

  ASSERT_TRUE(waitFor(a));
  EXPECT_TRUE(a->value.is_null());
  EXPECT_EQ(names(navigator), QStringList{"splash"});
  EXPECT_TRUE(splash->view()->isVisible());
}

TEST_F(RouterTest, AKeyAndANavigatorMayDieInEitherOrder) {
  // The window's scope (and so its key) goes first; the navigator must not reach back into it.
  auto navigator = std::make_unique<Navigator>();
  std::shared_ptr<Outcome> pushed;
  {
    // Window 1's scope, and the key it holds, ends at the closing brace while the navigator still
    // lives.
    base::WindowScope window(1);
    navigator->attachKey(router_x::globalNavigatorKey());
    RouterX::routePages() = {labelled("a")};
    navigator->showInitialRoute(QStringLiteral("a"));
    pushed = watch(router_x::pushNamed(QStringLiteral("a")));
    // Two routes named a are now stacked, so a pop is possible.
    EXPECT_TRUE(router_x::checkCanPop());
  }
  // The navigator dies after the key, and its pending push still completes with null.
  navigator.reset();
  ASSERT_TRUE(waitFor(pushed));
  EXPECT_TRUE(pushed->value.is_null());

  // Each window has its own key: attaching in one leaves the other's detached.
  makeRoot();
  {
    // Inside window 2's scope the key is detached, so router_x calls raise.
    base::WindowScope other(2);
    EXPECT_FALSE(router_x::globalNavigatorKey().isAttached());
    EXPECT_THROW(router_x::pop(), base::PlainTextError);
  }
  // Back in the fixture's scope, root's key answers again: only splash is on the stack, so there
  // is nothing to pop.
  EXPECT_FALSE(router_x::checkCanPop());
}
