/*
 * Checks the EnumWindow value set and the window table keyed by it. The enum tests fix each
 * value's id, name, optional operation key and declaration order, and show that lookups by id or
 * by key fall back to Null when nothing matches. The map tests check each entry's design size and
 * that the table holds one entry per value. They also check that every entry's page builder yields
 * a widget, and that an unknown id resolves through Null to an entry whose design size is null.
 */
#include <gtest/gtest.h>
#include <QApplication>

#include "app/multi_window/enum_window.h"
#include "app/multi_window/window_map.h"
#include "foundation/router_wrapper/route_settings.h"

using multi_window::EnumWindow;

namespace multi_window {
// Lets gtest print a failing EnumWindow as its name and id, for example "HOTKEY(70)", instead of
// raw bytes.
void PrintTo(const EnumWindow& w, std::ostream* os) { *os << w.windowName().toStdString() << "(" << w.id() << ")"; }
}  // namespace multi_window

TEST(EnumWindowTest, ValuesCarryTheirIdNameAndOperation) {
  struct Case {
    EnumWindow window;
    int id;
    const char* name;
    // nullopt means the window carries no operation key; among these rows only ART_MERGE and
    // CROP_IMG have one.
    std::optional<std::string_view> key;
  };
  const Case cases[] = {
      {EnumWindow::Null, 0, "Null", std::nullopt},
      {EnumWindow::AI_ENGINE_LIST, 10, "AI_ENGINE_LIST", std::nullopt},
      {EnumWindow::AI_SD_ADVANCE, 20, "AI_SD_ADVANCE", std::nullopt},
      {EnumWindow::PS_SETTING, 30, "PS_SETTING", std::nullopt},
      {EnumWindow::ART_MERGE, 40, "ART_MERGE", "art_fusion"},
      {EnumWindow::PROMPT_WORD, 50, "PROMPT_WORD", std::nullopt},
      {EnumWindow::CROP_IMG, 60, "CROP_IMG", "expand_pic"},
      {EnumWindow::HOTKEY, 70, "HOTKEY", std::nullopt},
  };
  // Asserting the count first keeps the indexed loop from reading past values(), and fails when a
  // value is added without a row here.
  ASSERT_EQ(EnumWindow::values().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Rows are listed in declaration order, so index i of values() must be row i.
    EXPECT_EQ(EnumWindow::values()[i], c.window) << "declaration order";
    EXPECT_EQ(c.window.id(), c.id);
    EXPECT_EQ(c.window.windowName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.window.aiOperateKey(), c.key);
    // Round trip: looking the id back up must return the same value.
    EXPECT_EQ(EnumWindow::getEnumById(c.id), c.window);
  }
}

TEST(EnumWindowTest, FailedLookupsAnswerNull) {
  // 15 falls between two ids and -1 below all of them; neither matches, so both answer Null
  // instead of failing.
  EXPECT_EQ(EnumWindow::getEnumById(15), EnumWindow::Null);
  EXPECT_EQ(EnumWindow::getEnumById(-1), EnumWindow::Null);
  EXPECT_EQ(EnumWindow::getEnumByKey("art_fusion"), EnumWindow::ART_MERGE);
  EXPECT_EQ(EnumWindow::getEnumByKey("expand_pic"), EnumWindow::CROP_IMG);
  EXPECT_EQ(EnumWindow::getEnumByKey("text_to_pic"), EnumWindow::Null);
  EXPECT_EQ(EnumWindow::getEnumByKey(""), EnumWindow::Null);
}

TEST(WindowMapTest, DesignSizesAreTheBaseSizesTimesTheToolWindowFactor) {
  const struct {
    EnumWindow window;
    double width, height;
  } cases[] = {
      {EnumWindow::Null, 0, 0},
      {EnumWindow::AI_ENGINE_LIST, 580.8, 392.8},
      {EnumWindow::AI_SD_ADVANCE, 580.8, 392.8},
      {EnumWindow::PS_SETTING, 580.8, 392.8},
      {EnumWindow::ART_MERGE, 1016.8, 720},
      {EnumWindow::PROMPT_WORD, 1016.8, 720},
      {EnumWindow::CROP_IMG, 1016.8, 720},
      {EnumWindow::HOTKEY, 580.8, 392.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.windowName().toStdString());
    const multi_window::WindowParams& params = multi_window::windowParamsOf(c.window);
    EXPECT_DOUBLE_EQ(params.designSize.width(), c.width);
    EXPECT_DOUBLE_EQ(params.designSize.height(), c.height);
  }
  // One entry per value, Null included, so no window lacks parameters.
  EXPECT_EQ(multi_window::windowMap().size(), EnumWindow::values().size());
}

TEST(WindowMapTest, EveryEntryBuildsAPageAndAnUnknownIdGetsTheEmptyNullEntry) {
  for (const EnumWindow& w : EnumWindow::values()) {
    SCOPED_TRACE(w.windowName().toStdString());
    const auto& params = multi_window::windowParamsOf(w);
    ASSERT_TRUE(params.pageBuilder);
    // Each builder is called with no parent and default route settings; with no parent nothing
    // else owns the page, so unique_ptr deletes it at the end of each pass.
    std::unique_ptr<QWidget> page(params.pageBuilder(nullptr, router_wrapper::RouteSettings{}));
    ASSERT_NE(page, nullptr);
  }
  // 99 matches no id, so getEnumById gives Null and this reads Null's entry, whose 0 by 0 design
  // size counts as null.
  const auto& unknown = multi_window::windowParamsOf(EnumWindow::getEnumById(99));
  EXPECT_TRUE(unknown.designSize.isNull());
}
