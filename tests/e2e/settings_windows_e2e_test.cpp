/*
 * Drives the Photoshop and hotkey settings windows as real tool-window processes, with the
 * fixture's hub standing in for the main window. Each test seeds or reads JSON files in the
 * windows' user folder, opens a window with open(), then works its controls through a
 * UiDriverClient connected to that window. tapAndWait first checks that the press landed on the
 * named control, and only then waits for its effect. Afterwards the test compares what the window
 * left on disk with what it expects.
 */
#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/manager/hotkey_list_entity.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/lumetra_process.h"
#include "tests/e2e/tool_window_hub.h"

namespace {
using e2e::kWaitMs;

// Answers an empty array when the file cannot be opened, so a missing file reads as empty rather
// than failing here.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first; true only when the file opened and every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The test plays the main window: its hub starts the real tool windows, each with the UI driver and a
// user folder of its own under the test's folder.
class SettingsWindowsE2eTest : public e2e::ToolWindowHubTest {
 protected:
  // Tool windows get the driver and data folder of drivenEnvironment(), plus a config folder
  // inside the test's temporary folder.
  QProcessEnvironment toolWindowEnvironment() const override {
    QProcessEnvironment env = drivenEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    return env;
  }

  QString usr(const QString& file) const { return usrPath() + QLatin1Char('/') + file; }

  // Opens the window from "the main window" and waits until it has told the main window it is open.
  void open(multi_window::EnumWindow window, ui_driver::UiDriverClient& tool) {
    // The order matters: the window's driver is connected only after the main window has heard it,
    // using the "<driverName>-w<id>" name each window serves.
    base::runToCompletion(multi_window::launchMultiWindow(window), kWaitMs);
    const int id = window.id();
    ASSERT_TRUE(waitForMain(QStringLiteral("disable_main_control"), id)) << toolOutput(id).toStdString();
    ASSERT_TRUE(tool.connectTo(driverName() + QStringLiteral("-w%1").arg(id), kWaitMs)) << toolOutput(id).toStdString();
  }

  // One tap, as a designer's: it must reach the control (nothing lying over it), then its effect comes.
  static bool tapAndWait(ui_driver::UiDriverClient& tool, const QString& name, const std::function<bool()>& done) {
    // The reply's value names the widget that took the press, which differs from `name` when
    // something covers it.
    const ui_driver::Reply hit = tool.click(name);
    EXPECT_EQ(hit.value, name) << "the press went to what lay over " << name.toStdString();
    // `done` is polled only when the press hit the named control.
    return hit.ok && hit.value == name && base::processEventsUntil(done, kWaitMs);
  }

  // Non-fatal, so later steps still run and report.
  static void expectOk(const ui_driver::Reply& reply, const char* what) {
    EXPECT_TRUE(reply.ok) << what << ": " << reply.value.toStdString();
  }
};

}  // namespace

TEST_F(SettingsWindowsE2eTest, ThePhotoshopWindowAddsAndRenamesAnInstallation) {
  const QString program = dir.filePath(QStringLiteral("Adobe Photoshop 2024/Photoshop.exe"));
  ASSERT_TRUE(writeBytes(program, "exe"));
  ui_driver::UiDriverClient tool;
  open(multi_window::EnumWindow::PS_SETTING, tool);

  expectOk(tool.waitFor(QStringLiteral("addButton"), kWaitMs), "the add button");
  EXPECT_EQ(tool.click(QStringLiteral("addButton")).value, QStringLiteral("addButton"));
  expectOk(tool.waitFor(QStringLiteral("pathField")), "the form");
  expectOk(tool.type(QStringLiteral("pathField"), program), "typing the path");
  // waitGone with a zero timeout makes each poll a single check; processEventsUntil supplies the
  // waiting.
  EXPECT_TRUE(tapAndWait(tool, QStringLiteral("saveButton"), [&] {
    return tool.waitGone(QStringLiteral("psConfigDialog"), 0).ok;
  })) << "the form closes";
  expectOk(tool.waitFor(QStringLiteral("psTile0")), "the new tile");
  Json saved =
      Json::parse(fileBytes(usr(QStringLiteral("photoshop_setting_config.json"))).toStdString(), nullptr, false);
  // On failure, prints what tool window 30 wrote.
  ASSERT_TRUE(saved.is_object()) << toolOutput(30).toStdString();
  EXPECT_EQ(saved["photoshops"][0]["path"], program.toStdString());

  EXPECT_TRUE(tapAndWait(tool, QStringLiteral("psTileEdit0"), [&] {
    return tool.waitFor(QStringLiteral("notesField"), 0).ok;
  })) << "the edit form";
  expectOk(tool.type(QStringLiteral("notesField"), QStringLiteral("Studio")), "typing the name");
  EXPECT_TRUE(tapAndWait(tool, QStringLiteral("saveButton"), [&] {
    return tool.waitGone(QStringLiteral("psConfigDialog"), 0).ok;
  })) << "the edit form closes";
  // The file is polled because the rename may reach disk after the form closes; `saved` holds the
  // last read for the checks below.
  ASSERT_TRUE(base::processEventsUntil(
      [&] {
        saved =
            Json::parse(fileBytes(usr(QStringLiteral("photoshop_setting_config.json"))).toStdString(), nullptr, false);
        return saved.is_object() && saved["photoshops"][0]["name"] == "Studio";
      },
      kWaitMs));
  // Renaming also renames the current installation, and the list still holds one entry, so editing
  // did not add another.
  EXPECT_EQ(saved["current_name"], "Studio");
  EXPECT_EQ(saved["photoshops"].size(), 1u);
}

TEST_F(SettingsWindowsE2eTest, TheHotkeyWindowShowsTheTableAndWritesNothing) {
  // The stored file is the default table, so the bytes can be compared exactly at the end.
  HotkeyListEntity defaults;
  defaults.list = HotkeyConfiguration::getDefault();
  const QByteArray stored = QByteArray::fromStdString(defaults.toMap().dump());
  ASSERT_TRUE(writeBytes(usr(QStringLiteral("hotkey_cfg.json")), stored));
  ui_driver::UiDriverClient tool;
  open(multi_window::EnumWindow::HOTKEY, tool);

  // Row 11 showing means rows 0 to 11, twelve in all, have loaded.
  expectOk(tool.waitFor(QStringLiteral("hotkeyRow11"), kWaitMs), "twelve rows");
  EXPECT_EQ(tool.click(QStringLiteral("hotkeyCheck0")).value, QStringLiteral("hotkeyCheck0")) << "untick the first row";
  EXPECT_TRUE(tapAndWait(tool, QStringLiteral("hotkeyCell3"), [&] {
    return tool.waitFor(QStringLiteral("hotkeyField3"), 0).ok;
  })) << "its key field";
  const ui_driver::Reply keys = tool.read(QStringLiteral("hotkeyField3"));
  // Row 3's keys in the default table.
  EXPECT_EQ(keys.value, "Shift+2");
  expectOk(tool.type(QStringLiteral("hotkeyField3"), QStringLiteral("Ctrl+K")), "typing keys");
  // Closing is complete once the hub lists no sub window.
  ASSERT_TRUE(tapAndWait(tool, QStringLiteral("closeIcon"), [&] { return hub->subWindowIds().isEmpty(); }))
      << "the window closes";
  // Neither the untick nor the typed keys were written: the file is byte-for-byte what the test
  // stored.
  EXPECT_EQ(fileBytes(usr(QStringLiteral("hotkey_cfg.json"))), stored);
}
