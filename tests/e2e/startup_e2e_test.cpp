#include <signal.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/global/build_config.h"
#include "app/grpc/window_secret.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/spare_window.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/app/multi_window/hub_test_access.h"
#include "tests/e2e/lumetra_process.h"
#include "tests/e2e/tool_window_hub.h"

namespace {
using e2e::hasLoaded;
using e2e::kWaitMs;
using e2e::LumetraProcess;
using e2e::processesWith;
using e2e::readAllOf;

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  return true;
}

// Points this test process's children (and theirs) at an overrides file, for one test.
class ConfigOverrides {
 public:
  ConfigOverrides(const QString& path, const Json& overrides) {
    writeFile(path, QByteArray::fromStdString(overrides.dump()));
    qputenv("LUMETRA_CONFIG_OVERRIDES", path.toUtf8());
  }
  ~ConfigOverrides() { qunsetenv("LUMETRA_CONFIG_OVERRIDES"); }
};

// The test plays the main window; its tool windows run in this process's environment.
using MainWindowHubTest = e2e::ToolWindowHubTest;

// Runs lumetra with the arguments until it prints `line` or ends; answers what it printed.
struct ProcessRun {
  QByteArray out;
  bool finished = false;
  int exitCode = -1;
};
ProcessRun runLumetra(const QStringList& args, const QByteArray& waitForLine) {
  LumetraProcess p(args);
  p.waitForLine(waitForLine);
  ProcessRun run;
  run.finished = !p.running();
  if (run.finished) run.exitCode = p.exitCode();
  run.out = p.out();
  return run;
}
}  // namespace

TEST_F(MainWindowHubTest, LaunchingTheHotkeyWindowTwiceStartsOneRealToolWindow) {
  QSignalSpy started(hub.get(), &multi_window::MultiWindowHub::windowStarted);
  QSignalSpy registered(hub.get(), &multi_window::MultiWindowHub::windowRegistered);
  base::runToCompletion(multi_window::launchMultiWindow(multi_window::EnumWindow::HOTKEY), kWaitMs);
  ASSERT_TRUE(base::processEventsUntil([&] { return registered.count() == 1; }, kWaitMs));
  EXPECT_EQ(registered.at(0).at(0).toInt(), 70);
  EXPECT_TRUE(hub->isShowing(70));

  // As it starts, the window tells the main window, which covers itself while a tool window is open.
  ASSERT_TRUE(
      base::processEventsUntil([&] { return mainReceived(QStringLiteral("disable_main_control"), 70); }, kWaitMs));

  // Already open: only "sub_window_focus" goes to it, and no second process starts. The window's own
  // handler takes the call (its trace is printed in every build).
  base::runToCompletion(multi_window::launchMultiWindow(multi_window::EnumWindow::HOTKEY), kWaitMs);
  const QByteArray trace = "multi-window: window 70 received \"sub_window_focus\" from window 0";
  EXPECT_TRUE(base::processEventsUntil([&] { return toolOutput(70).contains(trace); }, kWaitMs))
      << toolOutput(70).toStdString();
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(hub->subWindowIds(), QList<int>{70});
}

TEST_F(MainWindowHubTest, ProgramsAToolWindowStartsInheritNeitherItsSecretNorItsToken) {
  ps_link::mainWindowSecret() = QStringLiteral("e2e-window-secret");
  // The window starts this once it is up, as it would start Photoshop or a browser.
  const QString seen = dir.filePath(QStringLiteral("child-environment"));
  const ConfigOverrides overrides(
      dir.filePath(QStringLiteral("overrides.json")),
      Json{{"toolWindowDebugChild",
            {"/bin/sh", "-c", QStringLiteral("env > '%1.part' && mv '%1.part' '%1'").arg(seen).toStdString()}}});
  QSignalSpy registered(hub.get(), &multi_window::MultiWindowHub::windowRegistered);
  QString token;
  qint64 pid = -1;
  QObject::connect(hub.get(), &multi_window::MultiWindowHub::windowStarted, [&](int id, qint64 started) {
    token = multi_window::MultiWindowHubTestAccess::tokensOf(*hub, id).value(0);
    pid = started;
  });
  base::runToCompletion(
      multi_window::launchMultiWindow(multi_window::EnumWindow::PS_SETTING, Json{{"prompt", "a red fox"}}), kWaitMs);
  ASSERT_TRUE(base::processEventsUntil([&] { return registered.count() == 1; }, kWaitMs));
  ASSERT_TRUE(base::processEventsUntil([&] { return QFile::exists(seen); }, kWaitMs)) << toolOutput(30).toStdString();
  ASSERT_EQ(token.size(), 64);

  // Nor does /proc show them, or the start text, for the window's life.
  for (const char* part : {"environ", "cmdline"}) {
    SCOPED_TRACE(part);
    const QByteArray shown = readAllOf(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(part)));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains("e2e-window-secret"));
    EXPECT_FALSE(shown.contains(token.toLatin1()));
    EXPECT_FALSE(shown.contains("a red fox"));
  }

  const QList<QByteArray> environment = readAllOf(seen).split('\n');
  auto holds = [&](const char* name) {
    for (const QByteArray& line : environment) {
      if (line.startsWith(QByteArray(name) + '=')) return true;
    }
    return false;
  };
  EXPECT_TRUE(holds(multi_window::kHubNameEnvironmentVariable)) << "the child saw the window's environment";
  EXPECT_FALSE(holds(ps_link::kWindowSecretEnvironmentVariable));
  EXPECT_FALSE(readAllOf(seen).contains(token.toLatin1()));
  ps_link::mainWindowSecret().clear();
}

// The debug build setting opens one tool window under a hub and no main window: the hub's process
// hears the window, and ends when the window has gone.
TEST(Startup, TheDebugWindowPathServesItsWindowAndEndsWithIt) {
  QTemporaryDir dir;
  const QString overridesPath = dir.filePath(QStringLiteral("overrides.json"));
  const ConfigOverrides overrides(overridesPath, Json{{"debugWindowName", "HOTKEY"}});
  LumetraProcess p;
  const QByteArray heard = "multi-window: window 0 received \"disable_main_control\" from window 70";
  ASSERT_TRUE(p.waitForLine(heard) && p.running()) << p.out().toStdString();
  EXPECT_FALSE(p.out().contains("----打开新页面")) << "no main window";

  const QList<qint64> windows =
      processesWith("LUMETRA_CONFIG_OVERRIDES=" + overridesPath.toUtf8(), multi_window::kHandedWindowArgument);
  ASSERT_EQ(windows.size(), 1) << p.out().toStdString();
  ::kill(static_cast<pid_t>(windows.first()), SIGTERM);
  ASSERT_TRUE(p.waitForEnd()) << p.out().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.out().toStdString();
}

TEST(Startup, MainWindowStartsOnTheSplashRouteAndPrintsTheRouterLines) {
  const ProcessRun run = runLumetra({}, "----打开新页面:splash--------------");
  ASSERT_FALSE(run.finished) << run.out.toStdString();
  const QByteArray dashes(49, '-');
  EXPECT_TRUE(run.out.contains(dashes + "\n----打开新页面:splash--------------\n" + dashes)) << run.out.toStdString();
}

TEST(Startup, ToolWindowWithABadStartTextEndsWithAnError) {
  const QString deep = QString(60000, QLatin1Char('[')) + QString(60000, QLatin1Char(']'));
  for (const QString& text : {QStringLiteral("[1,2]"), deep}) {
    SCOPED_TRACE(text.left(20).toStdString());
    const ProcessRun run = runLumetra({"multi_window", "60", text}, QByteArray());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << "an error, not a crash";
    EXPECT_TRUE(run.out.contains("start-up failed")) << run.out.left(2000).toStdString();
  }
}

TEST(Startup, NativePluginIsLoadedWhenBesideTheProgramAndOptionalOtherwise) {
  const QByteArray splash = "----打开新页面:splash";
  {
    LumetraProcess p;
    ASSERT_TRUE(p.waitForLine(splash)) << p.out().toStdString();
    EXPECT_TRUE(hasLoaded(p.pid(), "libmarlinx_plugin")) << p.out().toStdString();
  }

  // A copy of the program alone in a folder: no plug-in beside it, and it still starts.
  QTemporaryDir alone;
  const QString copy = alone.filePath(QStringLiteral("lumetra"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMETRA_EXECUTABLE), copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The runtime library the program links lives in the build folder.
  env.insert(QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(QStringLiteral(LUMETRA_EXECUTABLE)).absolutePath());
  LumetraProcess p({}, env, copy);
  ASSERT_TRUE(p.waitForLine(splash)) << p.out().toStdString();
  EXPECT_FALSE(hasLoaded(p.pid(), "libmarlinx_plugin")) << p.out().toStdString();
}

namespace {

TEST(Startup, ANonReleaseBuildKeepsTheJsxScriptsBesideTheProgram) {
  if (BuildConfig::get().isReleaseMode) GTEST_SKIP() << "release builds provision from their resources only";
  const QString beside = QFileInfo(QStringLiteral(LUMETRA_EXECUTABLE)).absolutePath() + QStringLiteral("/jsx/");
  for (const char* name : {"json2.js", "ps.jsx", "lumetra.jsx", "utils.js", "run.jsx"}) {
    SCOPED_TRACE(name);
    QFile copy(beside + QString::fromLatin1(name));
    QFile source(QStringLiteral(LUMETRA_JSX_SOURCE_DIR "/") + QString::fromLatin1(name));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), source.readAll());
  }
}

}  // namespace

// The end-to-end tests drive real processes through the preloaded driver; it must reach the program.
TEST(Startup, TheUiDriverServesARealMainWindow) {
  QTemporaryDir dir;
  const QString name = dir.path() + QStringLiteral("/driver");
  LumetraProcess p({}, ui_driver::driverEnvironment(name));
  ui_driver::UiDriverClient driver;
  ASSERT_TRUE(driver.connectTo(name + QStringLiteral("-main"), kWaitMs)) << p.out().toStdString();
  const ui_driver::Reply listed = driver.list();
  EXPECT_TRUE(listed.ok) << listed.value.toStdString();
  EXPECT_FALSE(driver.click(QStringLiteral("noSuchWidget")).ok);
}
