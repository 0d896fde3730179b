#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/global/build_config.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {
// A sanitised process needs a while to start on a busy machine; tests wait for events, not for time.
constexpr int kWaitMs = 60000;

class MainWindowHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    multi_window::HubOptions options;
    options.serverName = dir.path() + QStringLiteral("/hub");
    options.executable = QStringLiteral(LUMETRA_EXECUTABLE);
    hub = std::make_shared<multi_window::MultiWindowHub>(options);
    ASSERT_TRUE(hub->listen()) << hub->errorString().toStdString();
    services_factory::registerInstance<multi_window::MultiWindowService>(hub);
  }
  void TearDown() override {
    hub->closeAllWindows();
    base::processEventsUntil([&] { return hub->subWindowIds().isEmpty(); }, kWaitMs);
  }

  QTemporaryDir dir;
  base::WindowScope scope;
  std::shared_ptr<multi_window::MultiWindowHub> hub;
};

// Runs lumetra with the arguments until it prints `line` or ends; answers what it printed.
struct ProcessRun {
  QByteArray out;
  bool finished = false;
  int exitCode = -1;
};
ProcessRun runLumetra(const QStringList& args, const QByteArray& waitForLine) {
  QProcess p;
  p.setProgram(QStringLiteral(LUMETRA_EXECUTABLE));
  p.setArguments(args);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  ProcessRun run;
  base::processEventsUntil(
      [&] {
        run.out += p.readAll();
        return p.state() == QProcess::NotRunning || (!waitForLine.isEmpty() && run.out.contains(waitForLine));
      },
      kWaitMs);
  run.finished = p.state() == QProcess::NotRunning;
  if (run.finished) {
    run.exitCode = p.exitCode();
  } else {
    p.kill();
    p.waitForFinished();
  }
  run.out += p.readAll();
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

  // Already open: only "sub_window_focus" goes to it, and no second process starts.
  base::runToCompletion(multi_window::launchMultiWindow(multi_window::EnumWindow::HOTKEY), kWaitMs);
  base::runToCompletion(base::delay(300));
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(hub->subWindowIds(), QList<int>{70});
}

TEST(Startup, MainWindowStartsOnTheSplashRouteAndPrintsTheRouterLines) {
  const ProcessRun run = runLumetra({}, "----打开新页面:splash--------------");
  ASSERT_FALSE(run.finished) << run.out.toStdString();
  const QByteArray dashes(49, '-');
  EXPECT_TRUE(run.out.contains(dashes + "\n----打开新页面:splash--------------\n" + dashes)) << run.out.toStdString();
}

TEST(Startup, ToolWindowWithABadStartTextEndsWithAnError) {
  const ProcessRun run = runLumetra({"multi_window", "60", "[1,2]"}, QByteArray());
  ASSERT_TRUE(run.finished);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.out.contains("start-up failed")) << run.out.toStdString();
}

TEST(Startup, NativePluginIsRegisteredWhenBesideTheProgramAndOptionalOtherwise) {
  const ProcessRun with = runLumetra({}, "----打开新页面:splash");
  EXPECT_TRUE(with.out.contains("native plug-in marlinx_plugin registered")) << with.out.toStdString();

  // A copy of the program alone in a folder: no plug-in beside it, and it still starts.
  QTemporaryDir alone;
  const QString copy = alone.filePath(QStringLiteral("lumetra"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMETRA_EXECUTABLE), copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
  QProcess p;
  p.setProgram(copy);
  p.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The runtime library the program links lives in the build folder.
  env.insert(QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(QStringLiteral(LUMETRA_EXECUTABLE)).absolutePath());
  p.setProcessEnvironment(env);
  p.start();
  QByteArray out;
  base::processEventsUntil(
      [&] {
        out += p.readAll();
        return p.state() == QProcess::NotRunning || out.contains("----打开新页面:splash");
      },
      kWaitMs);
  EXPECT_EQ(p.state(), QProcess::Running) << out.toStdString();
  EXPECT_TRUE(out.contains("not loaded")) << out.toStdString();
  p.kill();
  p.waitForFinished();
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
