/*
 * Tests the startup of a tool window process: reading its argument list (program word, decimal
 * window id, optional JSON start text) into a window id and the window's name and arguments, and
 * rejecting malformed input with a MultiWindowEntryError. The error text must name the cause. It
 * also builds the window shell through multiWindowEntry. Its controller must be registered as the
 * MultiWindowService beforehand, because the entry looks up the window's own controller there.
 */
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

#include "app/multi_window/multi_window_entry.h"
#include "app/multi_window/tool_window_client.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"

using multi_window::MultiWindowEntryError;
using multi_window::parseMultiWindowArgs;

TEST(MultiWindowEntryTest, ReadsTheWindowIdNameAndArguments) {
  // The third argument is a JSON object: "windowName" becomes settings.name and the "args" object
  // becomes settings.arguments unchanged.
  const auto start = parseMultiWindowArgs(
      {"multi_window", "50", R"({"windowName":"PROMPT_WORD","args":{"isNegative":false,"openFrom":2}})"});
  EXPECT_EQ(start.windowId, 50);
  EXPECT_EQ(start.settings.name, QStringLiteral("PROMPT_WORD"));
  EXPECT_EQ(start.settings.arguments, (Json{{"isNegative", false}, {"openFrom", 2}}));

  // An "args" of JSON null is kept as a null Json, not turned into an empty object.
  const auto withoutArgs = parseMultiWindowArgs({"multi_window", "70", R"({"windowName":"HOTKEY","args":null})"});
  EXPECT_EQ(withoutArgs.settings.name, QStringLiteral("HOTKEY"));
  EXPECT_TRUE(withoutArgs.settings.arguments.is_null());
}

TEST(MultiWindowEntryTest, AnEmptyStartTextMeansNoNameAndNoArguments) {
  // A missing third argument and an empty one are treated the same. The name is then a null
  // QString, not merely an empty one.
  for (const QStringList& args : {QStringList{"multi_window", "60", ""}, QStringList{"multi_window", "60"}}) {
    const auto start = parseMultiWindowArgs(args);
    EXPECT_EQ(start.windowId, 60);
    EXPECT_TRUE(start.settings.name.isNull());
    EXPECT_TRUE(start.settings.arguments.is_null());
  }
}

TEST(MultiWindowEntryTest, AStartTextThatIsNoJsonObjectStopsTheStart) {
  // Each case pairs an argument list with a fragment that the thrown error's what() text must
  // contain, so every rejection is checked for its stated cause.
  const struct {
    QStringList args;
    const char* mentions;
  } cases[] = {
      {{"multi_window", "60", "[1,2]"}, "not a JSON object"},
      {{"multi_window", "60", "\"text\""}, "not a JSON object"},
      {{"multi_window", "60", "{broken"}, "not JSON"},
      {{"multi_window", "60", R"({"windowName":7})"}, "windowName"},
      {{"multi_window", "sixty", "{}"}, "not a decimal integer"},
      {{"multi_window", "99999999999", "{}"}, "not a decimal integer"},
      {{"multi_window"}, "no window id"},
      // Deep enough to overflow the stack of anything that walks it.
      {{"multi_window", "60", QString(60000, QLatin1Char('[')) + QString(60000, QLatin1Char(']'))}, "deeper than"},
      {{"multi_window", "60",
        QStringLiteral("{\"args\":") + QString(60000, QLatin1Char('[')) + QString(60000, QLatin1Char(']')) +
            QStringLiteral("}")},
       "deeper than"},
  };
  // The id 99999999999 is above the int maximum of 2147483647, so the tests expect it to be
  // rejected like a non-numeric id. The two nesting cases use 60000 brackets, once at the top
  // level and once under "args".
  for (const auto& c : cases) {
    // The trace is cut to 60 characters because the nesting cases are 120000 characters long.
    SCOPED_TRACE(c.args.join(' ').left(60).toStdString());
    try {
      parseMultiWindowArgs(c.args);
      // This is reached only when parsing returned normally. Every case must throw.
      ADD_FAILURE() << "no error";
    } catch (const MultiWindowEntryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

TEST(MultiWindowEntryTest, BuildsTheShellAroundThePageAndMakesItTheWindowsTarget) {
  // The scope's id matches the window id 70 in the arguments below, the same id the client is
  // created with.
  base::WindowScope scope(70);
  // Never started: the entry needs only the window's own controller, which acts locally.
  auto client = std::make_shared<multi_window::ToolWindowClient>(70, QStringLiteral("unused"));
  services_factory::registerInstance<multi_window::MultiWindowService>(client);

  auto shell = multi_window::multiWindowEntry({"multi_window", "70", R"({"windowName":"HOTKEY","args":null})"});
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(shell->page(), nullptr);
  EXPECT_EQ(shell->page()->parentWidget(), shell.get());
  // The shell starts with this title before any controller call.
  EXPECT_EQ(shell->windowTitle(), QStringLiteral("Lumetra"));

  // A title set through controller 70 shows on the shell, so the shell is that controller's
  // target.
  client->windowController(70)->setTitle(QStringLiteral("moved by its controller"));
  EXPECT_EQ(shell->windowTitle(), QStringLiteral("moved by its controller"));
}
