// The prompt-word editor through the real program: the index screen opens it with its prompt, a
// library word is added and used, and the index screen's prompt holds it.
#include <gtest/gtest.h>

#include "tests/e2e/designer_session.h"

namespace {
using e2e::kWaitMs;

// The index screen's prompt is typed first, so the editor, once open, must show it. Window 50 is
// waited for on the program's output before its driver is connected.
TEST(PromptWordE2e, TheIndexScreenOpensTheEditorAndGetsTheUsedPromptBack) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  e2e::LumetraProcess& lumetra = session.lumetra();

  ASSERT_TRUE(ui.type(QStringLiteral("promptInput"), QStringLiteral("cat")).ok);
  ASSERT_TRUE(session.tap(QStringLiteral("promptEditorButton"))) << session.why().toStdString();
  ASSERT_TRUE(lumetra.waitForLine("received \"disable_main_control\" from window 50")) << session.why().toStdString();
  ui_driver::UiDriverClient editor;
  ASSERT_TRUE(session.connectToolWindow(50, editor)) << session.why().toStdString();
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptEditInput"), kWaitMs).ok) << session.why().toStdString();
  // The editor received the index screen's prompt unchanged.
  EXPECT_EQ(editor.property(QStringLiteral("promptEditInput"), QStringLiteral("plainText")).value,
            QStringLiteral("cat"));
  // The existing prompt shows as a chip.
  EXPECT_TRUE(editor.waitFor(QStringLiteral("promptChip"), kWaitMs).ok);

  // The service's library word of the first sub category.
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptWordItem"), kWaitMs).ok) << editor.list().value.toStdString();
  EXPECT_EQ(editor.property(QStringLiteral("promptWordItem"), QStringLiteral("text")).value, QStringLiteral("smile"));
  ASSERT_TRUE(session.tap(editor, QStringLiteral("promptWordItem"))) << session.why().toStdString();
  // A second chip means the word was added after "cat"; the text then ends each word with a comma.
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptChip#1"), kWaitMs).ok) << editor.list().value.toStdString();
  EXPECT_EQ(editor.property(QStringLiteral("promptEditInput"), QStringLiteral("plainText")).value,
            QStringLiteral("cat,smile,"));

  ASSERT_TRUE(session.tap(editor, QStringLiteral("promptUse"))) << session.why().toStdString();
  // The main program's line shows window 50 handed the prompt back.
  ASSERT_TRUE(lumetra.waitForLine("received \"refresh_prompt\" from window 50")) << session.why().toStdString();
  // The index screen gets the words without the editor's trailing comma.
  EXPECT_EQ(ui.property(QStringLiteral("promptInput"), QStringLiteral("plainText")).value, QStringLiteral("cat,smile"));
}

}  // namespace
