// The style panel's logic over its real peers: the categories from the main window's event server,
// the styles from the account service stand-in, the engine settings of the stand-in WebUI's entry.
#include <cmath>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/manager/art_style_manager.h"
#include "foundation/base/async.h"
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

namespace art_merge_test {
namespace {

using art_merge::AdvancedInputType;
using art_merge::boundsOf;
using art_merge::InputChangedEvent;
using art_merge::MoreStyleBloc;
using art_merge::SliderEvent;
using art_merge::UpDownButtonEvent;

class MoreStylePanelBlocTest : public PanelFixture {
 protected:
  // The input's own bounds from boundsOf are passed with the text, so the bloc clamps against the
  // same max, min and step as the real field. settle() lets the event be handled before the caller
  // checks anything.
  void type(MoreStyleBloc& bloc, AdvancedInputType input, const QString& text) {
    const auto b = boundsOf(input);
    bloc.add(InputChangedEvent(input, text, b.max, b.min, b.step));
    settle();
  }
  void step(MoreStyleBloc& bloc, AdvancedInputType input, bool up) {
    const auto b = boundsOf(input);
    bloc.add(UpDownButtonEvent(input, up, b.max, b.min, b.step));
    settle();
  }
  // This dereferences without a check, so it may only be used once the engine entry has loaded.
  static ai_engine::StableDiffusionAdvanceCfg& entry(const MoreStyleBloc& bloc) { return *bloc.state()->entry(); }
};

TEST_F(MoreStylePanelBlocTest, StartLoadsCategoriesFirstStylesAndTheEngineEntry) {
  setCategories({{"ink", 11}, {"oil", 22}});
  setStyles(3);
  auto bloc = openPanel();
  const art_merge::MoreStyleState& s = *bloc->state();
  ASSERT_EQ(s.tagList.size(), 2u);
  EXPECT_EQ(s.picList->size(), 3u);
  // The first list is asked by the first category's id.
  EXPECT_EQ(requestedCategoryIds(), QStringList{QStringLiteral("11")});
  // The first style arrived: it is the chosen one and brings its own weight.
  EXPECT_EQ(s.currentChooseImagePath, QStringLiteral("https://pics.example/lumetra/mix_style/s0.png?v=3"));
  // The first style from setStyles becomes the chosen one. Its weight, 0.8, fills both the field
  // and the manager's weight.
  EXPECT_EQ(s.moreStyleItem.id, 100);
  EXPECT_EQ(s.styleStrengthEditCtrl->text(), QStringLiteral("0.8"));
  EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, 0.8);
  // The detail field shows 200 whichever style is chosen.
  EXPECT_EQ(s.detailStrengthEditCtrl->text(), QStringLiteral("200"));
  ASSERT_NE(s.entry(), nullptr);
  // The tab controller gets one tab per category: two categories here, so two tabs.
  EXPECT_EQ(s.tabController()->length, 2);
}

// A style's "weight" is whatever the service sent; the strength it becomes is a number in 0..2.
TEST_F(MoreStylePanelBlocTest, AStylesWeightBecomesAStrengthWithinRange) {
  struct Case {
    Json extra;
    double strength;
  };
  // A missing weight, a null, a non-numeric string or an array each fall back to 1.0. The string
  // "0.6" is parsed to 0.6. Out-of-range numbers are clamped, so 5 becomes 2.0 and -1 becomes 0.0.
  const std::vector<Case> cases = {
      {Json::object(), 1.0},          {Json{{"weight", nullptr}}, 1.0},
      {Json{{"weight", "x"}}, 1.0},   {Json{{"weight", "0.6"}}, 0.6},
      {Json{{"weight", 5}}, 2.0},     {Json{{"weight", -1}}, 0.0},
      {Json{{"weight", 1.25}}, 1.25}, {Json{{"weight", Json::array()}}, 1.0},
  };
  for (const Case& c : cases) {
    PicItem item;
    item.extra_data = c.extra;
    EXPECT_DOUBLE_EQ(art_merge::styleWeightOf(item), c.strength) << c.extra.dump();
  }
  // Through the whole start: a first style without a weight does not stop the panel.
  setCategories({{"ink", 11}});
  // Both styles are sent with empty extra data, so the first one has no weight to read.
  setStyles(2, Json::object());
  auto bloc = openPanel();
  EXPECT_EQ(bloc->state()->styleStrengthEditCtrl->text(), QStringLiteral("1.0"));
  EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, 1.0);
}

TEST_F(MoreStylePanelBlocTest, NoCategoriesGiveAnEmptyPanelThatStillLoadsTheEngine) {
  // Two answers that carry no category list: an empty array and a plain object. Both must leave
  // the panel empty without stopping the engine load.
  for (const Json& answer : {Json::array(), Json{{"id", 1}}}) {
    provider_->mixStyles_ = answer;
    auto bloc = openPanel();
    EXPECT_TRUE(bloc->state()->tagList.empty()) << answer.dump();
    EXPECT_TRUE(bloc->state()->picList->empty());
    EXPECT_EQ(bloc->state()->tabController()->length, 0);
    EXPECT_NE(bloc->state()->entry(), nullptr);
    EXPECT_EQ(bloc->state()->detailStrengthEditCtrl->text(), QStringLiteral("200"));
  }
  // With no first category, no style list is ever asked for.
  EXPECT_TRUE(requestedCategoryIds().isEmpty());
}

TEST_F(MoreStylePanelBlocTest, TypedStrengthsAreClampedStoredAndAnnounced) {
  struct Case {
    AdvancedInputType input;
    QString text;
    double stored;
    QString toast;  // "" none
    QString detailField;
  };
  const QString styleRange = QStringLiteral("请输入0.1~2.0范围的数");
  const QString detailRange = QStringLiteral("请输入1~255范围的数");
  // Each case is traced through the clamp. For style strength, an empty text stores 0.1 with no
  // toast, while "0" also stores 0.1 but shows the toast. For detail strength, empty, 0 and 300
  // clamp to 1, 1 and 255 with the toast, and "12.7" is cut to 12 with none. The detail field is
  // rewritten to the stored value, with the cursor at its end.
  const std::vector<Case> cases = {
      {AdvancedInputType::style_strength, "", 0.1, "", ""},
      {AdvancedInputType::style_strength, "5", 2.0, styleRange, ""},
      {AdvancedInputType::style_strength, " 1.5 ", 1.5, "", ""},
      {AdvancedInputType::style_strength, "0", 0.1, styleRange, ""},
      {AdvancedInputType::detail_strength, "", 1, detailRange, "1"},
      {AdvancedInputType::detail_strength, "0", 1, detailRange, "1"},
      {AdvancedInputType::detail_strength, "300", 255, detailRange, "255"},
      {AdvancedInputType::detail_strength, "12.7", 12, "", "12"},
  };
  setCategories({{"ink", 11}});
  auto bloc = openPanel();
  // Drains the calls made while the panel opened, so each later check only counts the calls caused
  // by its own typing.
  callsToMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    clearToast();
    type(*bloc, c.input, c.text);
    EXPECT_EQ(toastText(), c.toast);
    if (c.input == AdvancedInputType::style_strength) {
      EXPECT_DOUBLE_EQ(entry(*bloc).style_strength, c.stored);
      EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, c.stored);
    } else {
      EXPECT_EQ(entry(*bloc).detail_strength, static_cast<std::int64_t>(c.stored));
      EXPECT_EQ(ArtStyleManager::instance().threshold, static_cast<int>(c.stored));
      EXPECT_EQ(bloc->state()->detailStrengthEditCtrl->text(), c.detailField);
      EXPECT_EQ(bloc->state()->detailStrengthEditCtrl->cursorPosition(), c.detailField.size());
    }
    // Every accepted text, clamped or not, sends exactly one change call to the main window.
    EXPECT_EQ(callsToMain(), QStringList{kChanged});
  }
  // A text that is no number changes nothing and tells nobody.
  type(*bloc, AdvancedInputType::detail_strength, QStringLiteral("1x"));
  EXPECT_EQ(entry(*bloc).detail_strength, 12);
  EXPECT_TRUE(callsToMain().isEmpty());
}

TEST_F(MoreStylePanelBlocTest, ButtonsStepTheStoredValueAndStopAtTheBounds) {
  setCategories({{"ink", 11}});
  setStyles(1);
  auto bloc = openPanel();
  callsToMain();
  // The chosen style shows 0.8, but the step starts from the stored 1.0.
  ASSERT_EQ(bloc->state()->styleStrengthEditCtrl->text(), QStringLiteral("0.8"));
  step(*bloc, AdvancedInputType::style_strength, true);
  EXPECT_DOUBLE_EQ(entry(*bloc).style_strength, 1.1);
  EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, 1.1);
  EXPECT_EQ(bloc->state()->styleStrengthEditCtrl->text(), QStringLiteral("1.1"));
  EXPECT_EQ(callsToMain(), QStringList{kChanged});

  struct Bound {
    AdvancedInputType input;
    double at;
    bool up;
  };
  // At each bound, a step outward keeps the stored value and sends no change call.
  for (const Bound& b :
       {Bound{AdvancedInputType::style_strength, 2.0, true}, Bound{AdvancedInputType::style_strength, 0.1, false},
        Bound{AdvancedInputType::detail_strength, 255, true}, Bound{AdvancedInputType::detail_strength, 1, false}}) {
    if (b.input == AdvancedInputType::style_strength) {
      entry(*bloc).style_strength = b.at;
    } else {
      entry(*bloc).detail_strength = static_cast<std::int64_t>(b.at);
    }
    step(*bloc, b.input, b.up);
    const double now = b.input == AdvancedInputType::style_strength ? entry(*bloc).style_strength
                                                                    : static_cast<double>(entry(*bloc).detail_strength);
    EXPECT_DOUBLE_EQ(now, b.at);
    EXPECT_TRUE(callsToMain().isEmpty());
  }
  // A detail step is 1, so 200 goes down to 199, and the field follows.
  entry(*bloc).detail_strength = 200;
  step(*bloc, AdvancedInputType::detail_strength, false);
  EXPECT_EQ(entry(*bloc).detail_strength, 199);
  EXPECT_EQ(bloc->state()->detailStrengthEditCtrl->text(), QStringLiteral("199"));
}

TEST_F(MoreStylePanelBlocTest, SlidersStoreTheirValuesTheDetailCutToAWholeNumber) {
  setCategories({{"ink", 11}});
  auto bloc = openPanel();
  callsToMain();
  // The slider value 37.9 is cut to 37, not rounded to 38. The two slider events send two change
  // calls.
  bloc->add(SliderEvent(AdvancedInputType::detail_strength, 37.9));
  bloc->add(SliderEvent(AdvancedInputType::style_strength, 1.3));
  settle();
  EXPECT_EQ(entry(*bloc).detail_strength, 37);
  EXPECT_EQ(bloc->state()->detailStrengthEditCtrl->text(), QStringLiteral("37"));
  EXPECT_DOUBLE_EQ(entry(*bloc).style_strength, 1.3);
  EXPECT_EQ(bloc->state()->styleStrengthEditCtrl->text(), QStringLiteral("1.3"));
  EXPECT_EQ(callsToMain(), (QStringList{kChanged, kChanged}));
}

TEST_F(MoreStylePanelBlocTest, ModelAndTabChangesStayInTheWindow) {
  setCategories({{"ink", 11}});
  auto bloc = openPanel();
  callsToMain();
  // The entry's model word is kept so the test can show that choosing Depth changes the state and
  // the manager but not the engine entry.
  const QString modelWord = entry(*bloc).artFusionModel;
  bloc->add(art_merge::SelectModelTypeEvent(ArtFusionModel::Depth));
  settle();
  EXPECT_EQ(bloc->state()->selectModelType, ArtFusionModel::Depth);
  EXPECT_EQ(ArtStyleManager::instance().model, ArtFusionModel::Depth);
  EXPECT_EQ(entry(*bloc).artFusionModel, modelWord);
  EXPECT_TRUE(callsToMain().isEmpty());

  // Only a tab that differs from the shown one is announced to the window.
  bloc->add(art_merge::ChangePanelEvent(0));
  bloc->add(art_merge::ChangePanelEvent(1));
  bloc->add(art_merge::ChangePanelEvent(1));
  settle();
  ASSERT_EQ(tabEvents_.size(), 1u);
  EXPECT_EQ(tabEvents_[0].index, 1);
  EXPECT_EQ(bloc->state()->currentState, 1);
}

TEST_F(MoreStylePanelBlocTest, WithoutAnEngineTheButtonsDoNothingAndTheFieldsStillSetTheManager) {
  base::runToCompletion(ai_engine::AIEngineManager::instance().del(entry_, false), kWaitMs);
  setCategories({{"ink", 11}});
  // The bloc is built directly, without the fixture's openPanel, so the test can watch its start
  // with no engine present.
  auto bloc = std::make_unique<MoreStyleBloc>(router_wrapper::RouteSettings{QStringLiteral("ART_MERGE"), nullptr});
  bloc->add(art_merge::MoreStyleInitEvent{});
  ASSERT_TRUE(base::processEventsUntil([&] { return bloc->state()->tagList.size() == 1; }, kWaitMs));
  // The engine list is read after the categories; give the start time to reach its end.
  base::processEventsUntil([] { return false; }, 500);
  // Without an engine the panel stays in LOADING.
  EXPECT_EQ(bloc->state()->viewStat, bramble::ViewStat::LOADING);
  EXPECT_EQ(bloc->state()->entry(), nullptr);
  // With no entry, the stored detail strength falls back to 200.
  EXPECT_DOUBLE_EQ(bloc->state()->storedDetailStrength(), 200);
  const double before = ArtStyleManager::instance().weight;
  step(*bloc, AdvancedInputType::style_strength, true);
  // A button step needs the engine entry, so the weight stays the same. Typing in a field still
  // sets the manager's threshold, here to 40.
  EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, before);
  type(*bloc, AdvancedInputType::detail_strength, QStringLiteral("40"));
  EXPECT_EQ(ArtStyleManager::instance().threshold, 40);
}

}  // namespace
}  // namespace art_merge_test
