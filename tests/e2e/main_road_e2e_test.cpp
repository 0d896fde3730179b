// The designer's main road through the real program: log in on the login screen, pick an operation,
// generate from the Photoshop selection, see the result and its placement in the document, and open a
// tool window from the settings screen. Every peer is a stand-in process on loopback.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/lumetra_process.h"

namespace {
using e2e::kWaitMs;
using e2e::LumetraProcess;

TEST(MainRoad, LoginGenerateInsertAndOpenAToolWindow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString overrides = dir.filePath(QStringLiteral("overrides.json"));
  LumetraProcess account({QStringLiteral("--overrides"), overrides}, QProcessEnvironment::systemEnvironment(),
                         QStringLiteral(FAKE_ACCOUNT_SERVICE));
  ASSERT_TRUE(account.waitForLine("ready\n")) << account.out().toStdString();
  const QList<QByteArray> ports = account.out().mid(account.out().indexOf("ports ")).split('\n').first().split(' ');
  ASSERT_EQ(ports.size(), 3) << account.out().toStdString();

  LumetraProcess plugin({QStringLiteral("--jsx-port"), QString::fromLatin1(ports[1]), QStringLiteral("--event-port"),
                         QString::fromLatin1(ports[2])},
                        QProcessEnvironment::systemEnvironment(), QStringLiteral(FAKE_PS_PLUGIN));
  ASSERT_TRUE(plugin.waitForLine("serving")) << plugin.out().toStdString();

  // An installed Photoshop is listed, so nothing asks for its path.
  const QString home = dir.filePath(QStringLiteral("home"));
  const QString usr = home + QStringLiteral("/Lumetra/lumetra/Usr");
  ASSERT_TRUE(QDir().mkpath(usr));
  QFile ps(usr + QStringLiteral("/photoshop_setting_config.json"));
  ASSERT_TRUE(ps.open(QIODevice::WriteOnly));
  ps.write(R"json({"photoshops": [{"path": "/opt/photoshop/Photoshop.exe", "name": "Photoshop (stand-in)",
    "dir": "/opt/photoshop", "exec": "Photoshop.exe"}], "current_name": "Photoshop (stand-in)", "current_index": 0})json");
  ps.close();

  const QString driverName = dir.filePath(QStringLiteral("driver"));
  QProcessEnvironment env = ui_driver::driverEnvironment(driverName);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
  env.insert(QStringLiteral("LUMETRA_CONFIG_OVERRIDES"), overrides);
  LumetraProcess lumetra({}, env);
  ui_driver::UiDriverClient ui;
  ASSERT_TRUE(ui.connectTo(driverName + QStringLiteral("-main"), kWaitMs)) << lumetra.out().toStdString();

  // No stored token: the splash hands over to the login screen.
  ASSERT_TRUE(ui.waitFor(QStringLiteral("loginEmail"), kWaitMs).ok) << lumetra.out().toStdString();
  ASSERT_TRUE(ui.type(QStringLiteral("loginEmail"), QStringLiteral("  designer@example.com ")).ok);
  ASSERT_TRUE(ui.type(QStringLiteral("loginPassword"), QStringLiteral("123456")).ok);
  ASSERT_TRUE(ui.click(QStringLiteral("loginButton")).ok);
  ASSERT_TRUE(ui.waitFor(QStringLiteral("indexView"), kWaitMs).ok) << lumetra.out().toStdString();

  // The stand-in offers a newer version; the designer puts the upgrade off.
  ASSERT_TRUE(ui.waitFor(QStringLiteral("AppUpgradeDialog"), kWaitMs).ok);
  ASSERT_TRUE(ui.click(QStringLiteral("cancelButton")).ok);
  ASSERT_TRUE(ui.waitGone(QStringLiteral("AppUpgradeDialog"), kWaitMs).ok);

  // Another operation from the operation menu.
  ASSERT_TRUE(ui.click(QStringLiteral("operationDropdown")).ok);
  ASSERT_TRUE(ui.waitFor(QStringLiteral("dropdownItem"), kWaitMs).ok);
  const QString picked = ui.read(QStringLiteral("dropdownItem#1")).value;
  ASSERT_TRUE(ui.click(QStringLiteral("dropdownItem#1")).ok);
  EXPECT_TRUE(lumetra.waitForLine(QStringLiteral("AI操作选中： %1\n").arg(picked).toUtf8()))
      << lumetra.out().toStdString();

  // Generate: a result tile appears and the result is placed into the document.
  // A tap while the menu above is still closing does not reach the button; the designer taps again.
  bool started = false;
  for (int tap = 0; tap < 3 && !started; ++tap) {
    ASSERT_TRUE(ui.click(QStringLiteral("generateButton")).ok);
    started = lumetra.waitForLine("setGenState new： EnumAIState.GetImage", kWaitMs / 3);
  }
  ASSERT_TRUE(started) << lumetra.out().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("resultTile_*"), kWaitMs).ok) << lumetra.out().toStdString();
  EXPECT_TRUE(plugin.waitForLine("pushImage placed at")) << plugin.out().toStdString() << lumetra.out().toStdString();

  // The settings screen opens the Photoshop settings window; the main window hears it and masks itself.
  ASSERT_TRUE(ui.click(QStringLiteral("navMenuItem1")).ok);
  ASSERT_TRUE(ui.waitFor(QStringLiteral("settingsRowPsSettings"), kWaitMs).ok);
  // A second tap only brings an open window forward, so a tap the page did not take yet is repeated.
  const QByteArray heard = "received \"disable_main_control\" from window 30";
  bool opened = false;
  for (int tap = 0; tap < 3 && !opened; ++tap) {
    ASSERT_TRUE(ui.click(QStringLiteral("settingsRowPsSettings")).ok);
    opened = lumetra.waitForLine(heard, kWaitMs / 3);
  }
  EXPECT_TRUE(opened) << lumetra.out().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("mainMask"), kWaitMs).ok) << ui.list().value.toStdString();
}

}  // namespace
