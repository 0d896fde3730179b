// The designer's main road through the real program: log in on the login screen, pick an operation,
// generate from the Photoshop selection, see the result and its placement in the document, and open a
// tool window from the settings screen. Every peer is a stand-in process on loopback.
#include <gtest/gtest.h>

#include "tests/e2e/designer_session.h"

namespace {
using e2e::kWaitMs;

TEST(MainRoad, LoginGenerateInsertAndOpenAToolWindow) {
  // The service's own engine: the road a designer without a WebUI takes.
  e2e::DesignerSession session({.webUiEngine = false});
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  e2e::LumetraProcess& lumetra = session.lumetra();

  // Another operation from the operation menu.
  ASSERT_TRUE(ui.click(QStringLiteral("operationDropdown")).ok);
  ASSERT_TRUE(ui.waitFor(QStringLiteral("dropdownItem"), kWaitMs).ok);
  const QString picked = ui.read(QStringLiteral("dropdownItem#1")).value;
  ASSERT_TRUE(ui.click(QStringLiteral("dropdownItem#1")).ok);
  EXPECT_TRUE(lumetra.waitForLine(QStringLiteral("AI操作选中： %1\n").arg(picked).toUtf8()))
      << lumetra.out().toStdString();

  // Generate: a result tile appears and the result is placed into the document.
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("resultTile_*"), kWaitMs).ok) << lumetra.out().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();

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

namespace {

TEST(MainRoad, GenerateOnTheDesignersOwnWebUi) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  EXPECT_TRUE(session.ui().waitFor(QStringLiteral("resultTile_*"), e2e::kWaitMs).ok) << session.why().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
}

}  // namespace
