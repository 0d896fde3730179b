// The designer's main road through the real program: log in on the login screen, pick an operation,
// generate from the Photoshop selection, see the result and its placement in the document, and open a
// tool window from the settings screen. Every peer is a stand-in process on loopback.
#include <gtest/gtest.h>

#include "tests/e2e/designer_session.h"

namespace {
using e2e::kWaitMs;

// After a generation has shown its result and placed it: one request reached the engine per generate.
void expectGenerations(e2e::DesignerSession& session, int expected) {
  if (!session.generationRequests()) return;  // a real WebUI keeps no record here
  // The stand-ins print what they were sent a moment after it arrived.
  e2e::pollUntil([&] { return *session.generationRequests() >= expected; }, kWaitMs);
  EXPECT_EQ(session.generationRequests(), expected) << session.why().toStdString();
}

TEST(MainRoad, LoginGenerateInsertAndOpenAToolWindow) {
  // The service's own engine: the road a designer without a WebUI takes.
  e2e::DesignerSession session({.webUiEngine = false, .webUiArguments = {}, .screen = {}});
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  e2e::LumetraProcess& lumetra = session.lumetra();

  // Another operation from the operation menu.
  ASSERT_TRUE(session.tap(QStringLiteral("operationDropdown"))) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("dropdownItem#1"), kWaitMs).ok);
  const QString picked = ui.read(QStringLiteral("dropdownItem#1")).value;
  ASSERT_NE(picked, session.operation());
  ASSERT_TRUE(session.tap(QStringLiteral("dropdownItem#1"))) << session.why().toStdString();
  EXPECT_TRUE(e2e::pollUntil([&] { return session.operation() == picked; })) << session.operation().toStdString();

  // Generate: a result tile appears and the result is placed into the document.
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("resultTile_*"), kWaitMs).ok) << lumetra.out().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
  expectGenerations(session, 1);
  EXPECT_EQ(session.exportFolders(), 1);

  // The settings screen opens the Photoshop settings window; the main window hears it and masks itself.
  ASSERT_TRUE(session.tap(QStringLiteral("navMenuItem1"))) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("settingsRowPsSettings"), kWaitMs).ok);
  ASSERT_TRUE(session.tap(QStringLiteral("settingsRowPsSettings"))) << session.why().toStdString();
  EXPECT_TRUE(lumetra.waitForLine("received \"disable_main_control\" from window 30")) << lumetra.out().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("mainMask"), kWaitMs).ok) << ui.list().value.toStdString();
}

TEST(MainRoad, GenerateOnTheDesignersOwnWebUi) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  EXPECT_TRUE(session.ui().waitFor(QStringLiteral("resultTile_*"), kWaitMs).ok) << session.why().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
  expectGenerations(session, 1);

  // A second generate is a second request, no more.
  ASSERT_TRUE(session.ui().waitFor(QStringLiteral("generateButton"), kWaitMs).ok);
  ASSERT_TRUE(e2e::pollUntil([&] { return session.generateOffered(); })) << session.why().toStdString();
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  EXPECT_TRUE(e2e::pollUntil([&] { return session.plugin().out().count("pushImage placed at") == 2; }))
      << session.why().toStdString();
  expectGenerations(session, 2);
}

// Signing out while the WebUI still works on a generation: the generation ends with the index screen,
// so after the next login the designer generates again and the result is placed into the document.
TEST(MainRoad, AGenerationCutShortBySigningOutLeavesTheNextLoginFreeToGenerate) {
  if (!qEnvironmentVariableIsEmpty(e2e::kWebUiUrlVariable))
    GTEST_SKIP() << "needs the stand-in WebUI to hold an answer";
  e2e::DesignerSession session(
      {.webUiEngine = true,
       .webUiArguments = {QStringLiteral("--delay-first"), QStringLiteral("/sdapi/v1/txt2img=45000")},
       .screen = {}});
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  // The WebUI has the request and sits on it.
  ASSERT_TRUE(e2e::pollUntil([&] { return session.generationRequests() == 1; })) << session.why().toStdString();
  ASSERT_FALSE(session.generateOffered());

  ASSERT_TRUE(session.tap(QStringLiteral("navMenuItem1"))) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("settingsSignOut"), kWaitMs).ok);
  ASSERT_TRUE(session.tap(QStringLiteral("settingsSignOut"))) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("CommonCenterDialog"), kWaitMs).ok);
  ASSERT_TRUE(session.tap(QStringLiteral("rightButton"))) << session.why().toStdString();
  ASSERT_TRUE(session.logIn()) << session.why().toStdString();

  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  EXPECT_TRUE(ui.waitFor(QStringLiteral("resultTile_*"), kWaitMs).ok) << session.why().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
  expectGenerations(session, 2);
  EXPECT_EQ(session.plugin().out().count("pushImage placed at"), 1) << "the cut-short generation placed nothing";
}

// While a tool window is open the main window lies under its mask: a designer's click on an index-screen
// control lands on the mask, which brings the tool window forward, and the control does nothing.
TEST(MainRoad, TheMaskTakesClicksOnTheIndexScreenWhileAToolWindowIsOpen) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  e2e::LumetraProcess& lumetra = session.lumetra();
  ASSERT_TRUE(session.tap(QStringLiteral("promptEditorButton"))) << session.why().toStdString();
  ASSERT_TRUE(lumetra.waitForLine("received \"disable_main_control\" from window 50")) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("mainMask"), kWaitMs).ok) << ui.list().value.toStdString();

  const QByteArray focused = "window 50 received \"sub_window_focus\" from window 0";
  const ui_driver::Reply menu = ui.click(QStringLiteral("operationDropdown"));
  ASSERT_TRUE(menu.ok) << menu.value.toStdString();
  EXPECT_EQ(menu.value, QStringLiteral("mainMask"));
  ASSERT_TRUE(lumetra.waitForLine(focused)) << session.why().toStdString();
  // A press on the button opens its menu at once; the mask took it, so none opened.
  EXPECT_FALSE(ui.waitFor(QStringLiteral("dropdownItem"), 500).ok);

  const ui_driver::Reply generate = ui.click(QStringLiteral("generateButton"));
  ASSERT_TRUE(generate.ok) << generate.value.toStdString();
  EXPECT_EQ(generate.value, QStringLiteral("mainMask"));
  EXPECT_TRUE(e2e::pollUntil([&] { return lumetra.out().count(focused) == 2; })) << session.why().toStdString();
  EXPECT_EQ(session.exportFolders(), 0) << "nothing was taken from Photoshop";
  EXPECT_EQ(session.generationRequests().value_or(0), 0);
}

}  // namespace
