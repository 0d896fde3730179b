/*
 * Tests the window adapter and platform manager for each operating system. It covers drag-resize
 * and the system word by OS kind and shell major version, and the ready step that sizes, styles
 * and shows the attached window. It also covers the lifecycle object that turns focus and resize
 * into global bus events, and the environment check on the key-value store. FakeShell answers the
 * version query and records the native calls it gets. Before each test the fixture attaches a
 * fresh QWidget to the WindowManager singleton inside a window scope. A waiting ready step goes
 * ahead only once a platform manager is registered in the services factory, so tests register one
 * before or during the step.
 */
#include <gtest/gtest.h>
#include <QWidget>

#include "app/event/global_events.h"
#include "app/plateform_adapter/window_adapter.h"
#include "app/platform/platform_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

using namespace plateform_adapter;

namespace {
// Answers systemMajorVersion with the number it was built with and records native calls instead of
// making them: setShadow keeps the last on flag, and setDarkBrightness counts the calls whose dark
// flag was true.
class FakeShell : public NativeShell {
 public:
  explicit FakeShell(int major) : major_(major) {}
  int systemMajorVersion() const override { return major_; }
  void setShadow(void*, bool on) override { shadow = on; }
  void setDarkBrightness(void*, bool dark) override { darkCalls += dark; }
  int major_;
  bool shadow = true;
  int darkCalls = 0;
};

// The scope is declared before the window, so the widget is destroyed first and the scope last.
// SetUp attaches the widget so that every WindowManager call in a test acts on it.
class WindowAdapterTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
  QWidget window;
  void SetUp() override { WindowManager::instance().attach(&window); }
};
}  // namespace

// Windows 7 gets no drag resize while Windows 10 does. Mac gets it even with a shell reporting 7,
// and linux is refused even with 10; linux reports the word unknown_sys.
TEST(PlatformManager, DragResizeAndSystemWordPerSystem) {
  FakeShell win7(7), win10(10);
  EXPECT_FALSE(base::runToCompletion(platform::PlatformManager(OsKind::windows, &win7).isDragResizeEnabled()));
  EXPECT_TRUE(base::runToCompletion(platform::PlatformManager(OsKind::windows, &win10).isDragResizeEnabled()));
  EXPECT_TRUE(base::runToCompletion(platform::PlatformManager(OsKind::mac, &win7).isDragResizeEnabled()));
  EXPECT_FALSE(base::runToCompletion(platform::PlatformManager(OsKind::linux, &win10).isDragResizeEnabled()));
  EXPECT_EQ(platform::PlatformManager(OsKind::windows, &win7).os(), "windows");
  EXPECT_EQ(platform::PlatformManager(OsKind::mac, &win7).os(), "mac");
  EXPECT_EQ(platform::PlatformManager(OsKind::linux, &win7).os(), "unknown_sys");
}

TEST_F(WindowAdapterTest, ReadyStepWaitsForThePlatformManagerThenShowsWithOneLifecycleListener) {
  FakeShell shell(10);
  bool called = false;
  // The expected maximum is 1.2 times each minimum side: 350 × 1.2 = 420 and 672 × 1.2 = 806.4,
  // kept as 806.
  base::runToCompletion(WindowAdapter::setSize({350, 672, false, [&] { called = true; }}));
  EXPECT_EQ(window.minimumSize(), QSize(350, 672));
  EXPECT_EQ(window.maximumSize(), QSize(420, 806));
  base::runToCompletion(base::delay(30));
  EXPECT_FALSE(called);  // held back: no platform manager yet
  // Registering the manager releases the held step, and the wait below pumps the event loop until
  // the callback has run.
  services_factory::registerInstance(std::make_shared<platform::PlatformManager>(OsKind::windows, &shell));
  ASSERT_TRUE(base::processEventsUntil([&] { return called; }));
  EXPECT_TRUE(window.isVisible());
  // Once shown, the window is not kept on top and has exactly one lifecycle listener attached.
  EXPECT_FALSE(WindowManager::instance().isAlwaysOnTop());
  EXPECT_EQ(WindowManager::instance().listenerCount(), 1u);
}

// On Windows 7 the window becomes frameless, and an on-top flag set beforehand survives a
// non-floating step. A floating ball in a second scope on mac also ends frameless, and it is put
// on top.
TEST_F(WindowAdapterTest, OldWindowsGetsFramelessAndFloatingBallStaysOnTop) {
  FakeShell win7(7);
  services_factory::registerInstance(std::make_shared<platform::PlatformManager>(OsKind::windows, &win7));
  window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  base::runToCompletion(WindowAdapter::readyStep(false, nullptr));
  EXPECT_TRUE(WindowManager::instance().isFrameless());
  EXPECT_TRUE(WindowManager::instance().isAlwaysOnTop());  // left untouched

  // The ball gets its own scope with id 1 and its own widget, and the manager registered next
  // answers for mac with major version 14.
  base::WindowScope other(1);
  QWidget ball;
  WindowManager::instance().attach(&ball);
  FakeShell mac(14);
  services_factory::registerInstance(std::make_shared<platform::PlatformManager>(OsKind::mac, &mac));
  base::runToCompletion(WindowAdapter::readyStep(true, nullptr));
  EXPECT_TRUE(WindowManager::instance().isFrameless());
  EXPECT_TRUE(WindowManager::instance().isAlwaysOnTop());
}

// Blur and focus publish OnFocusEvent with isResume false and then true, recorded as 0 and 1, and
// resize publishes WindowResizedEvent, recorded as 9. The 5 ms delay lets queued deliveries run
// before the order is compared.
TEST_F(WindowAdapterTest, LifecycleTurnsFocusAndResizeIntoBusEvents) {
  std::vector<int> seen;
  auto a = event_wrapper::registerGlobalEvent<OnFocusEvent>([&](const OnFocusEvent& e) { seen.push_back(e.isResume); });
  auto b =
      event_wrapper::registerGlobalEvent<WindowResizedEvent>([&](const WindowResizedEvent&) { seen.push_back(9); });
  WindowLifecyle l;
  l.onWindowBlur();
  l.onWindowFocus();
  l.onWindowResized();
  base::runToCompletion(base::delay(5));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 9}));
}

// The first checkEnv finds key_env set to something other than env_true, so it clears the store,
// which drops lang, and writes env_true. The second check finds the marker already set and leaves
// the re-added lang alone.
TEST_F(WindowAdapterTest, EnvironmentCheckClearsTheStoreOnceWhenTheMarkerDiffers) {
  base::runToCompletion(storage_wrapper::SP::init("lmtr5"));
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  auto& sp = services_factory::of<storage_wrapper::SP>();
  base::runToCompletion(sp.set(QStringLiteral("key_env"), QStringLiteral("env_false")));
  base::runToCompletion(sp.set(QStringLiteral("lang"), QStringLiteral("en_US")));
  platform::PlatformManager pm(OsKind::linux);
  base::runToCompletion(pm.checkEnv());
  EXPECT_EQ(sp.get<QString>("key_env"), "env_true");
  EXPECT_FALSE(sp.get<QString>("lang"));
  base::runToCompletion(sp.set(QStringLiteral("lang"), QStringLiteral("en_US")));
  base::runToCompletion(pm.checkEnv());
  EXPECT_EQ(sp.get<QString>("lang"), "en_US");
}
