#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/widgets/ui_services/hotkey_service.h"
#include "foundation/base/window_scope.h"
#include "tests/app/index_view/index_view_fixture.h"

namespace index_view_test {
namespace {

void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false) {
  QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
  QApplication::sendEvent(to, &event);
}

class F5Test : public IndexViewFixture {
 protected:
  // Whether the prompt-word editor was asked for since the flag was cleared.
  bool editorAsked() { return bloc().state()->isClickPromptEdit; }
  void clearAsked() { bloc().state()->isClickPromptEdit = false; }
  // Whether the prompt-word editor was asked for by the keys sent so far. A key acts on the bloc at
  // once, through an event whose handler runs on a later turn; an emission asked for after the keys
  // comes through the same queue behind it, so by then any request they made has been handled.
  bool editorAskedByNow() {
    redraw();
    return editorAsked();
  }
};

TEST_F(F5Test, ReleasingF5InTheWindowOpensThePromptEditorOncePressingDoesNot) {
  clearAsked();
  QPlainTextEdit* typing = view().promptField();
  typing->setFocus();
  sendKey(typing, QEvent::KeyPress, Qt::Key_F5);
  sendKey(typing, QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, true);
  sendKey(typing, QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, true);
  EXPECT_FALSE(editorAskedByNow());

  sendKey(typing, QEvent::KeyRelease, Qt::Key_F5);
  ASSERT_TRUE(waitUntil([&] { return editorAsked(); }));
  // The key went to the hotkey, not into the text.
  EXPECT_EQ(typing->toPlainText(), QString());
}

TEST_F(F5Test, F5DoesNothingWhileAnotherWindowHasTheFocus) {
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(root_->isActiveWindow());
  clearAsked();
  sendKey(view().promptField(), QEvent::KeyPress, Qt::Key_F5);
  sendKey(view().promptField(), QEvent::KeyRelease, Qt::Key_F5);
  sendKey(&other, QEvent::KeyRelease, Qt::Key_F5);
  EXPECT_FALSE(editorAskedByNow());
}

TEST_F(F5Test, ADisposedViewLeavesNoRegistrationBehind) {
  const HotkeyService::Id id = view().hotkeyId();
  ASSERT_TRUE(HotkeyService::current().isRegistered(id));
  delete view_.data();
  EXPECT_FALSE(HotkeyService::current().isRegistered(id));
  clearAsked();
  sendKey(root_.get(), QEvent::KeyRelease, Qt::Key_F5);
  EXPECT_FALSE(editorAskedByNow());
}

TEST(HotkeyServiceTest, AKeyActsOnlyWithItsOwnModifiersUntilItsRegistrationEnds) {
  base::WindowScope scope(0);
  QWidget window;
  auto* field = new QLineEdit(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  HotkeyService service;
  QStringList calls;
  const auto id = service.register_(
      field, {Qt::Key_1, Qt::ShiftModifier}, [&] { calls << QStringLiteral("down"); },
      [&] { calls << QStringLiteral("up"); });

  struct Case {
    const char* what;
    Qt::KeyboardModifiers modifiers;
    QStringList expected;
  };
  const Case cases[] = {
      {"no modifier", Qt::NoModifier, {}},
      {"another modifier too", Qt::ShiftModifier | Qt::ControlModifier, {}},
      {"its own modifier, from the keypad", Qt::ShiftModifier | Qt::KeypadModifier, {"down", "up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    sendKey(field, QEvent::KeyPress, Qt::Key_1, c.modifiers);
    sendKey(field, QEvent::KeyRelease, Qt::Key_1, c.modifiers);
    EXPECT_EQ(calls, c.expected);
  }

  EXPECT_TRUE(service.unregister(id));
  calls.clear();
  sendKey(field, QEvent::KeyPress, Qt::Key_1, Qt::ShiftModifier);
  EXPECT_TRUE(calls.isEmpty());

  // A registration ends with the widget that made it.
  auto* anchor = new QWidget(&window);
  const auto second = service.register_(anchor, {Qt::Key_F5, Qt::NoModifier}, {}, [&] { calls << "f5"; });
  delete anchor;
  sendKey(field, QEvent::KeyRelease, Qt::Key_F5);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(service.isRegistered(second));
}

}  // namespace
}  // namespace index_view_test
