// The fusion advanced dialog on a shown window, driving the panel's bloc over the stand-ins: what
// the sliders send, what the fields let through, the model's effect, and closing.
#include <QDateTime>
#include <QTest>

#include "app/manager/art_style_manager.h"
#include "app/tool_windows/art_merge/style_panel/advance_dialog.h"
#include "app/tool_windows/sd_advance/sd_advance_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

namespace art_merge_test {
namespace {

using art_merge::AdvanceDialog;

class AdvancedDialogTest : public PanelFixture {
 protected:
  // Stops early if the fixture's own setup failed fatally, then opens the panel over a single
  // category. It shows the dialog over the bloc's current state and looks it up under the root
  // window, so the dialog must end up as a child of that window. The final settle lets the dialog
  // lay itself out before any test reads its widgets.
  void SetUp() override {
    PanelFixture::SetUp();
    if (HasFatalFailure()) return;
    setCategories({{"ink", 11}});
    bloc_ = openPanel();
    UIX::of().showDialog(new AdvanceDialog(bloc_.get(), bloc_->state()), false);
    dialog_ = root_->findChild<AdvanceDialog*>();
    ASSERT_NE(dialog_, nullptr);
    settle();
  }
  // The bloc is released before the fixture's own teardown, so it is gone before whatever that
  // teardown takes away.
  void TearDown() override {
    bloc_.reset();
    PanelFixture::TearDown();
  }
  // Settling after every value change lets the bloc handle the slider's event before the caller
  // checks the state.
  void slide(QSlider* slider, int division) {
    slider->setValue(division);
    settle();
  }

  // Owned by the test; the dialog only receives a raw pointer to it.
  std::unique_ptr<art_merge::MoreStyleBloc> bloc_;
  AdvanceDialog* dialog_ = nullptr;
};

// The style slider's value reaches both the shared style manager and the bloc's entry, and each
// must agree with the expected rounded strength.
TEST_F(AdvancedDialogTest, SliderDivisionsSendRoundedStylesAndWholeDetails) {
  struct Case {
    int division;
    double style;
  };
  // The expected values fit a line from 0.1 at division 0 to 2.0 at division 100, rounded to one
  // decimal: 60 gives 1.24, which becomes 1.2, and 61 gives 1.259, which becomes 1.3.
  for (const Case& c : {Case{0, 0.1}, Case{60, 1.2}, Case{61, 1.3}, Case{100, 2.0}}) {
    slide(dialog_->styleSlider(), c.division);
    EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, c.style) << c.division;
    EXPECT_DOUBLE_EQ(bloc_->state()->entry()->style_strength, c.style) << c.division;
  }
  struct Detail {
    int division;
    std::int64_t stored;
  };
  // Division 0 is stored as 1, so the detail strength never drops below 1. The last case is 128,
  // which leaves the field reading that value afterwards.
  for (const Detail& d : {Detail{255, 255}, Detail{1, 1}, Detail{0, 1}, Detail{128, 128}}) {
    slide(dialog_->detailSlider(), d.division);
    EXPECT_EQ(bloc_->state()->entry()->detail_strength, d.stored) << d.division;
  }
  // The text field follows the slider, showing the last stored whole number.
  EXPECT_EQ(dialog_->detailField()->text(), QStringLiteral("128"));
}

// Typing into each field must let only digits through, and must clamp or cut anything that is too
// long or too large.
TEST_F(AdvancedDialogTest, FieldsFilterAndCutWhatIsTyped) {
  dialog_->styleField()->setFocus();
  // Selecting all first makes the typed text replace what the slider left in the field, rather
  // than add to it.
  dialog_->styleField()->selectAll();
  QTest::keyClicks(dialog_->styleField(), QStringLiteral("1a"));
  settle();
  // The letter is filtered out, so only "1" is taken, and the weight becomes 1.0.
  EXPECT_DOUBLE_EQ(ArtStyleManager::instance().weight, 1.0);
  dialog_->detailField()->setFocus();
  dialog_->detailField()->selectAll();
  QTest::keyClicks(dialog_->detailField(), QStringLiteral("12345"));
  settle();
  // Four characters are kept; above the range the bloc keeps 255 and says so.
  EXPECT_EQ(bloc_->state()->entry()->detail_strength, 255);
  EXPECT_EQ(toastText(), QStringLiteral("请输入1~255范围的数"));
}

// Each arrow moves its own strength by that strength's step, and leaves the other alone.
TEST_F(AdvancedDialogTest, ArrowsStepTheirOwnStrength) {
  // Every tap reads a clock a second later, so the window-wide debounce lets each arrow's tap through.
  auto clock = std::make_shared<QDateTime>(QDateTime::currentDateTime());
  // The clock is replaced for every tap in the window, and it is put back to the default at the
  // end of the test.
  widget_collections::base_button_tap::setClock([clock] {
    *clock = clock->addSecs(1);
    return *clock;
  });
  // Both strengths start away from their bounds, so each arrow has room to move either way.
  slide(dialog_->styleSlider(), 50);
  slide(dialog_->detailSlider(), 100);
  const double style = bloc_->state()->entry()->style_strength;
  const std::int64_t detail = bloc_->state()->entry()->detail_strength;
  struct Case {
    const char* arrow;
    double style;
    std::int64_t detail;
  };
  // The cases run in order: each "Down" undoes the "Up" before it, so every expected value is
  // measured from the same starting pair.
  for (const Case& c : {Case{"styleStrengthUp", style + 0.1, detail}, Case{"styleStrengthDown", style, detail},
                        Case{"detailStrengthUp", style, detail + 1}, Case{"detailStrengthDown", style, detail}}) {
    // Each arrow is found by its object name, so renaming the widget breaks the lookup and the
    // assertion fails.
    auto* arrow = dialog_->findChild<QWidget*>(QString::fromLatin1(c.arrow));
    ASSERT_NE(arrow, nullptr) << c.arrow;
    QTest::mouseClick(arrow, Qt::LeftButton, {}, arrow->rect().center());
    settle();
    // The style step is a floating-point addition of 0.1, so the check allows a small tolerance
    // instead of exact equality.
    EXPECT_NEAR(bloc_->state()->entry()->style_strength, c.style, 1e-9) << c.arrow;
    EXPECT_EQ(bloc_->state()->entry()->detail_strength, c.detail) << c.arrow;
  }
  widget_collections::base_button_tap::setClock({});
}

// Canny is the model in effect when the dialog opens, which is why the detail block starts out
// visible.
TEST_F(AdvancedDialogTest, OnlyCannyShowsTheDetailBlock) {
  EXPECT_TRUE(dialog_->detailBlock()->isVisible());
  for (const auto& [model, shown] : std::vector<std::pair<ArtFusionModel, bool>>{
           {ArtFusionModel::Depth, false}, {ArtFusionModel::SoftEdge, false}, {ArtFusionModel::Canny, true}}) {
    bloc_->add(art_merge::SelectModelTypeEvent(model));
    settle();
    EXPECT_EQ(dialog_->detailBlock()->isVisible(), shown) << static_cast<int>(model);
    // Whatever the model, its tile must carry the "selected" property after the event.
    EXPECT_TRUE(dialog_->modelTile(model)->property("selected").toBool());
  }
}

// Division 61 gives a style strength of 1.3, the value that must then appear in the stored
// settings.
TEST_F(AdvancedDialogTest, OnlyTheClosePictureClosesItAndWritesTheSettings) {
  slide(dialog_->styleSlider(), 61);
  // A tap on the mask is not a way out.
  QTest::mouseClick(root_.get(), Qt::LeftButton, {}, QPoint(2, 2));
  settle();
  ASSERT_NE(root_->findChild<AdvanceDialog*>(), nullptr);
  auto* close = dialog_->findChild<QWidget*>(QStringLiteral("advanceClose"));
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  // The settings are written asynchronously after the close tap, so the test polls the file until
  // the art_fusion object holds 1.3.
  EXPECT_TRUE(base::processEventsUntil(
      [&] {
        const Json stored = advanceInFile("art_fusion");
        return stored.is_object() && stored.value("style_strength", 0.0) == 1.3;
      },
      kWaitMs));
  // Removing the dialog is also deferred, so the test waits until no AdvanceDialog child remains.
  EXPECT_TRUE(base::processEventsUntil([&] { return root_->findChild<AdvanceDialog*>() == nullptr; }, kWaitMs));
}

}  // namespace
}  // namespace art_merge_test
