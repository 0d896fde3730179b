/*
 * Implements the main-frame fixture on top of the index fixture. SetUp replaces the tap debounce's
 * clock, registers an "index" route that builds a MainPage and a "login" route that builds a bare
 * named widget, then creates the navigator over the root window and a recorder of tool-window
 * calls. Helpers tap widgets while advancing that clock, and drive tool windows through the hub,
 * waiting on the recorder's events. TearDown clears the clock and releases the recorder and
 * navigator before the base teardown.
 */
#include "tests/app/ui_main/main_frame_fixture.h"

#include <QDateTime>
#include <QTest>

#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_methods.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/widget_collections/base_button_tap.h"

namespace main_frame_test {

void MainFrameFixture::SetUp() {
  IndexFixture::SetUp();
  // If the base setup failed fatally, returning here keeps the rest from running on a half-built
  // fixture.
  if (HasFatalFailure()) return;
  // Taps are placed a second apart on the debounce's clock, so none is dropped as too soon.
  widget_collections::base_button_tap::setClock(
      [this] { return QDateTime::fromMSecsSinceEpoch(1700000000000 + tapClockMs_); });
  // Replaces the whole route table, so that a sign-out always has a "login" route to land on.
  RouterX::routePages() = {
      {QStringLiteral("index"),
       [](const router_wrapper::RouteSettings& settings) -> QWidget* { return new MainPage(settings); }},
      {QStringLiteral("login"),
       [](const router_wrapper::RouteSettings&) -> QWidget* {
         auto* login = new QWidget();
         login->setObjectName(QStringLiteral("loginStandIn"));
         return login;
       }},
  };
  resetNavigator();
  recorder_ = std::make_unique<index_test::WindowCallRecorder>();
}

void MainFrameFixture::resetNavigator() {
  // Resetting first destroys the old navigator and its pages before the new one attaches to the
  // same global key.
  navigator_.reset();
  navigator_ = std::make_unique<router_wrapper::Navigator>(root_.get());
  navigator_->attachKey(router_x::globalNavigatorKey());
  navigator_->setGeometry(root_->rect());
  navigator_->show();
  // Keeps dialogs and toasts above the newly shown navigator.
  overlay_->raise();
}

void MainFrameFixture::TearDown() {
  // Hands the debounce an empty clock in place of the lambda that captures this fixture.
  widget_collections::base_button_tap::setClock({});
  recorder_.reset();
  navigator_.reset();
  IndexFixture::TearDown();
}

void MainFrameFixture::openMainFrame() {
  navigator_->showInitialRoute(QStringLiteral("index"));
  ASSERT_NE(page(), nullptr);
  ASSERT_TRUE(waitUntil([this] { return mainBloc().state()->viewStat == bramble::ViewStat::INITED; }));
}

MainPage* MainFrameFixture::page() const {
  auto* route = navigator_->currentRoute();
  // Null when no route is current or when its page is not a MainPage, such as the login route.
  return route ? qobject_cast<MainPage*>(route->page()) : nullptr;
}

QString MainFrameFixture::currentRouteName() const {
  auto* route = navigator_->currentRoute();
  return route ? route->settings().name : QString();
}

void MainFrameFixture::tap(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
  // For example, the first tap reads 1700000001000 ms and the second 1700000002000 ms, one second
  // apart.
  tapClockMs_ += 1000;
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void MainFrameFixture::openToolWindow(int windowId) {
  ASSERT_NE(hub_->openWindow(windowId, QString(), {}), multi_window::OpenResult::failed);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& event : recorder_->events()) {
      // A "fake_started" event from this id means the tool window has registered with the hub.
      if (event.method == QLatin1String("fake_started") && event.fromWindowId == windowId) return true;
    }
    return false;
  }));
}

void MainFrameFixture::callFromToolWindow(int windowId, const QString& method) {
  hub_->invokeMethod(windowId, QStringLiteral("fake_send"), Json{{"to", 0}, {"method", method.toStdString()}});
}

bool MainFrameFixture::maskFromToolWindow(int windowId) {
  openToolWindow(windowId);
  callFromToolWindow(windowId, QString::fromLatin1(multi_window::kDisableMainControl));
  return waitUntil([this] { return isMaskShown(); });
}

void MainFrameFixture::closeToolWindows() {
  hub_->closeAllWindows();
  ASSERT_TRUE(waitUntil([this] { return hub_->subWindowIds().isEmpty(); }));
}

std::optional<Json> MainFrameFixture::waitToolWindowReceived(const QString& method, int waitMs) {
  std::optional<Json> found;
  waitUntil(
      [&] {
        for (const auto& event : recorder_->events()) {
          // Returns the first matching call in recorder order; clearRecorded swaps in a fresh
          // recorder, which drops earlier calls.
          if (event.method == QLatin1String("fake_received") &&
              event.arguments.value("method", std::string()) == method.toStdString()) {
            found = event.arguments;
            return true;
          }
        }
        return false;
      },
      waitMs);
  return found;
}

bool MainFrameFixture::isMaskShown() const { return frame().mask()->isVisible(); }

}  // namespace main_frame_test
