/*
 * Checks the state base classes. makeState builds a state from route settings, starts it at
 * LOADING and hands the arguments to the readArguments hook. clone copies the most derived class
 * together with its view status and settings. PageState and ToolState opt into cloning through
 * CloneableState, and ToolState names PageState as its parent so a clone keeps both layers of
 * fields. ForgetfulState derives without doing so, and its clone must throw rather than copy only
 * the PageState part.
 */
#include <gtest/gtest.h>

#include "foundation/base/plain_text_error.h"
#include "foundation/bramble/i_state.h"

namespace {
using router_wrapper::RouteSettings;

class PageState : public bramble::CloneableState<PageState> {
 public:
  QString title = "untitled";
  qint64 count = 3;

 protected:
  // Reads each key only when it is present, so a missing argument keeps the field's default; with
  // {"title":"Sky"} the title becomes Sky and count stays 3.
  void readArguments(const Json& arguments) override {
    if (arguments.contains("title")) title = safe_convert::asString(arguments, "title");
    if (arguments.contains("count")) count = safe_convert::asInt(arguments, "count");
  }
};

class ToolState : public bramble::CloneableState<ToolState, PageState> {
 public:
  QString tool = "brush";
};

// Derives from a concrete state without CloneableState of its own: a clone would drop `extra`.
class ForgetfulState : public PageState {
 public:
  int extra = 1;
};
}  // namespace

TEST(IState, InitStoresTheSettingsAndReadsOnlyArgumentsThatArePresent) {
  struct Case {
    const char* label;
    Json arguments;
    QString title;
    qint64 count;
  };
  // A null Json and an empty object must both leave every default in place; only keys that exist
  // override.
  const Case cases[] = {
      {"no arguments", Json(), "untitled", 3},
      {"empty map", Json::object(), "untitled", 3},
      {"one argument", Json{{"title", "Sky"}}, "Sky", 3},
      {"both", Json{{"title", "Sea"}, {"count", 9}}, "Sea", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto state = bramble::makeState<PageState>(RouteSettings{"/index", c.arguments});
    EXPECT_EQ(state->title, c.title);
    EXPECT_EQ(state->count, c.count);
    EXPECT_EQ(state->viewStat, bramble::ViewStat::LOADING);
    ASSERT_TRUE(state->settings.has_value());
    EXPECT_EQ(state->settings->name, "/index");
    EXPECT_EQ(state->settings->arguments, c.arguments);
  }
}

TEST(IState, CloneCopiesTheMostDerivedClassWithViewStatusAndSettings) {
  auto original = bramble::makeState<ToolState>(RouteSettings{"/tool", Json{{"title", "Crop"}}});
  original->viewStat = bramble::ViewStat::INITED;
  original->tool = "lasso";
  original->count = 7;

  // Through the base pointer too: the view holds states as their own class, handlers often do not.
  std::shared_ptr<const PageState> asPage = original;
  const std::shared_ptr<PageState> viaBase = asPage->clone();
  const auto copy = std::dynamic_pointer_cast<ToolState>(viaBase);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), original.get());
  EXPECT_EQ(copy->viewStat, bramble::ViewStat::INITED);
  ASSERT_TRUE(copy->settings.has_value());
  EXPECT_EQ(copy->settings->name, "/tool");
  EXPECT_EQ(copy->settings->arguments, (Json{{"title", "Crop"}}));
  EXPECT_EQ(copy->title, "Crop");
  EXPECT_EQ(copy->count, 7);
  EXPECT_EQ(copy->tool, "lasso");

  // The clone is what a handler changes; the drawn state must not move with it.
  copy->viewStat = bramble::ViewStat::ERROR;
  copy->tool = "pen";
  EXPECT_EQ(original->viewStat, bramble::ViewStat::INITED);
  EXPECT_EQ(original->tool, "lasso");

  // The qualified call asks for the IState-level clone; the cast succeeding shows that it too
  // yields a ToolState, not a bare IState.
  const std::shared_ptr<bramble::IState> generic = original->bramble::IState::clone();
  EXPECT_NE(std::dynamic_pointer_cast<ToolState>(generic), nullptr);
}

TEST(IState, CloneRefusesASubclassThatWouldBeSliced) {
  ForgetfulState state;
  EXPECT_THROW(state.clone(), base::PlainTextError);
}
