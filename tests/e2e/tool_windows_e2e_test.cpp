// The engine and settings windows as a designer meets them: the real main window opens them from its
// own controls, hears them start and masks itself, and follows what is changed in them.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/multi_window/spare_window.h"
#include "foundation/base/json.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/e2e/designer_session.h"

namespace {

using e2e::kWaitMs;

// The spare window processes of this session's main window: their own command line names them, and
// their environment carries the session's driver name.
QList<qint64> sparesOf(const e2e::DesignerSession& session) {
  return e2e::processesWith("LUMETRA_UI_DRIVER=" + session.driverName().toUtf8(), multi_window::kSpareWindowArgument);
}

bool running(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

// The names of the threads of process `pid`.
QStringList threadNamesOf(qint64 pid) {
  QStringList names;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    names << QString::fromUtf8(e2e::readAllOf(tasks.filePath(task + QStringLiteral("/comm")))).trimmed();
  return names;
}

// Taps `control` of the main window and waits until the main window hears tool window `id` say it is open.
bool openFromMainWindow(e2e::DesignerSession& session, const QString& control, int id) {
  const QByteArray heard = QStringLiteral("received \"disable_main_control\" from window %1").arg(id).toUtf8();
  return session.ui().waitFor(control, kWaitMs).ok && session.tap(control) && session.lumetra().waitForLine(heard);
}

TEST(ToolWindowsFromTheMainWindow, AnEngineSwitchedInTheEngineListBecomesTheMainWindowsEngineAndIsLoggedThere) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  const QString before = ui.read(QStringLiteral("engineName")).value;
  ASSERT_FALSE(before.isEmpty()) << "the WebUI engine is named on the index screen";

  ASSERT_TRUE(openFromMainWindow(session, QStringLiteral("engineBar"), 10)) << session.why().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("mainMask"), kWaitMs).ok) << ui.list().value.toStdString();

  ui_driver::UiDriverClient window;
  ASSERT_TRUE(session.connectToolWindow(10, window)) << session.why().toStdString();
  // The built-in engine's card comes first; the WebUI entry is the current one.
  ASSERT_TRUE(window.waitFor(QStringLiteral("engineListItem#1"), kWaitMs).ok) << session.why().toStdString();
  ASSERT_TRUE(session.tap(window, QStringLiteral("engineListItem#0"))) << session.why().toStdString();

  // The window tells the main window, which reads the engine list again and names the new engine.
  EXPECT_TRUE(e2e::pollUntil([&] {
    const ui_driver::Reply name = ui.read(QStringLiteral("engineName"));
    return name.ok && !name.value.isEmpty() && name.value != before;
  })) << session.why().toStdString();
  const Json stored =
      Json::parse(e2e::readAllOf(session.usrPath() + QStringLiteral("/ai_cfg.json")).toStdString(), nullptr, false);
  ASSERT_TRUE(stored.is_object() && stored["list"].is_array() && stored["list"].size() == 2) << stored.dump();
  EXPECT_EQ(stored["list"][0]["id"], "-9") << stored.dump();
  EXPECT_EQ(stored["list"][0]["curUse"], true) << stored.dump();
  EXPECT_EQ(stored["list"][1]["curUse"], false) << stored.dump();
  // The switch's usage event is logged by the main window, which the engine list window hands it to.
  EXPECT_TRUE(session.lumetra().waitForLine("window 0 logs usage event \"switch_connection\" of a tool window"))
      << session.why().toStdString();
}

TEST(ToolWindowsFromTheMainWindow, TheAdvancedRowOpensTheStableDiffusionSettingsOfTheCurrentOperation) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  // The main window keeps a spare process for the next window.
  QList<qint64> spares;
  ASSERT_TRUE(e2e::pollUntil([&] { return (spares = sparesOf(session)).size() == 1; })) << session.why().toStdString();
  const qint64 spare = spares.first();
  // A spare still loading when the row is tapped is passed over for a new process (the main window
  // does not wait long for it): the tap waits until this one says it is ready.
  ASSERT_TRUE(session.lumetra().waitForLine(
      QStringLiteral("multi-window: process %1 waits for its window").arg(spare).toUtf8()))
      << session.why().toStdString();
  // OpenSSL is loaded by the first call that needs it, which a window that has not started has not made.
  EXPECT_FALSE(e2e::hasLoaded(spare, "libcrypto.so"));
  // The row needs a connected engine, the WebUI stand-in's: the designer taps once the bar says so.
  ASSERT_TRUE(e2e::pollUntil([&] {
    return ui.property(QStringLiteral("engineConnState"), QStringLiteral("state")).value ==
           QLatin1String("AIConnState.connected");
  })) << session.why().toStdString();
  ASSERT_TRUE(openFromMainWindow(session, QStringLiteral("advancedButton"), 20)) << session.why().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("mainMask"), kWaitMs).ok) << ui.list().value.toStdString();

  ui_driver::UiDriverClient window;
  ASSERT_TRUE(session.connectToolWindow(20, window)) << session.why().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("samplingStepField"), kWaitMs).ok) << session.why().toStdString();
  EXPECT_EQ(window.read(QStringLiteral("samplingStepField")).value, "30");

  // The spare became the window: the main window keeps a new one, and the old one lives on as window 20.
  EXPECT_TRUE(e2e::pollUntil([&] {
    spares = sparesOf(session);
    return spares.size() == 2 && spares.contains(spare);
  })) << "spares "
      << spares.size();
  EXPECT_TRUE(running(spare));
  // The settings window calls no peer on its own, yet gRPC is started in the background once it has
  // painted: the first call a window makes (often the usage log, just as a result arrives) then does
  // not start it on the UI thread.
  QStringList threads;
  EXPECT_TRUE(e2e::pollUntil([&] {
    return (threads = threadNamesOf(spare)).contains(QLatin1String("grpc_global_tim"));
  })) << threads.join(QLatin1Char(' ')).toStdString();
}

// The hotkey window has no control in the main window: the build setting that names a tool window opens
// it. What it lists on a fresh install is what the main window's first start stored.
TEST(ToolWindowsFromTheMainWindow, AFreshInstallListsTheDefaultHotkeysInTheHotkeyWindow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString driverName = dir.filePath(QStringLiteral("driver"));
  QProcessEnvironment env = ui_driver::driverEnvironment(driverName);
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home")));
  const QString hotkeys = dir.filePath(QStringLiteral("home/Lumetra/lumetra/Usr/hotkey_cfg.json"));
  // Free ports keep this main window off the product's fixed ones, so it runs beside the other tests.
  const int jsxPort = grpc_test::freePort();
  const int eventPort = grpc_test::freePort();
  ASSERT_TRUE(jsxPort != 0 && eventPort != 0 && jsxPort != eventPort);
  const Json ports{{"jsxPort", jsxPort}, {"psEventPort", eventPort}};
  QFile overrides(dir.filePath(QStringLiteral("overrides.json")));
  ASSERT_TRUE(overrides.open(QIODevice::WriteOnly));
  overrides.write(QByteArray::fromStdString(ports.dump()));
  overrides.close();
  env.insert(QStringLiteral("LUMETRA_CONFIG_OVERRIDES"), overrides.fileName());
  ASSERT_FALSE(QFile::exists(hotkeys));
  {
    e2e::LumetraProcess main({}, env);
    ui_driver::UiDriverClient ui;
    ASSERT_TRUE(ui.connectTo(driverName + QStringLiteral("-main"), kWaitMs)) << main.out().toStdString();
    // Past the splash: no stored token, so the login screen.
    ASSERT_TRUE(ui.waitFor(QStringLiteral("loginEmail"), kWaitMs).ok) << main.out().toStdString();
    // The splash's hotkey start runs beside the login screen.
    EXPECT_TRUE(e2e::pollUntil([&] {
      const Json table = Json::parse(e2e::readAllOf(hotkeys).toStdString(), nullptr, false);
      return table.is_object() && table["list"].is_array() && table["list"].size() == 12;
    })) << main.out().toStdString();
  }

  Json withWindow = ports;
  withWindow["debugWindowName"] = "HOTKEY";
  ASSERT_TRUE(overrides.open(QIODevice::WriteOnly | QIODevice::Truncate));
  overrides.write(QByteArray::fromStdString(withWindow.dump()));
  overrides.close();
  e2e::LumetraProcess program({}, env);
  ui_driver::UiDriverClient window;
  ASSERT_TRUE(window.connectTo(driverName + QStringLiteral("-w70"), kWaitMs)) << program.out().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("hotkeyRow11"), kWaitMs).ok) << program.out().toStdString();
  EXPECT_EQ(window.read(QStringLiteral("hotkeyName0")).value, "快捷键设置");
  EXPECT_EQ(window.click(QStringLiteral("hotkeyCell2")).value, QStringLiteral("hotkeyCell2"));
  EXPECT_TRUE(window.waitFor(QStringLiteral("hotkeyField2"), kWaitMs).ok);
  EXPECT_EQ(window.read(QStringLiteral("hotkeyField2")).value, "Shift+1");
  EXPECT_TRUE(program.waitForLine("received \"disable_main_control\" from window 70")) << program.out().toStdString();

  // Its test key reports itself on the window's output.
  ASSERT_TRUE(window.key(QStringLiteral("hotkeyList"), QStringLiteral("Alt+Q")).ok);
  EXPECT_TRUE(program.waitForLine("onKeyUp+Alt+Q")) << program.out().toStdString();
  EXPECT_TRUE(program.out().contains("onKeyDown+Alt+Q\n")) << program.out().toStdString();
}

}  // namespace
