/*
 * Tests the preset confirmation dialogs opened through TipDialogWidgets. It checks each preset's
 * title, description, button labels and size, and that only the right button runs the action. It
 * also checks that the left button or a tap on the mask only closes, and the order of closing and
 * acting. A table pairs each show function with the language keys and size it must display. The
 * tests loop over that table, so a new preset is covered by adding a row. Dialogs are found
 * through the overlay's top view and clicked through the fixture.
 */
#include <functional>
#include <vector>

#include "app/l10n/i18n.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/ui_services/uix.h"
#include "tests/app/dialogs/dialogs_fixture.h"

using dialogs::CommonCenterDialog;
using dialogs::TipDialogWidgets;
using l10n::LangKey;

namespace {

class ConfirmationDialogTest : public DialogsTest {
 protected:
  // A plain fixed-size widget to show as a second dialog above a confirmation.
  static QWidget* box(QSize size) {
    auto* w = new QWidget;
    w->setFixedSize(size);
    return w;
  }
};

// One row per preset: how to open it with an action, the keys its title, description, left and
// right labels must read, and whether it uses the narrow panel.
struct Preset {
  const char* name;
  std::function<void(TipDialogWidgets::Action)> show;
  LangKey title, desc, left, right;
  bool small;
};

// cancelGen appears twice, once plain and once with the small flag, so both sizes of the same
// question are checked.
std::vector<Preset> presets() {
  return {
      {"quit", [](auto a) { TipDialogWidgets::showQuitDialog(a); }, LangKey::signout, LangKey::confirm_exist,
       LangKey::cancel, LangKey::quit, false},
      {"delConn", [](auto a) { TipDialogWidgets::showDelConnDialog(a); }, LangKey::tip_wx, LangKey::del_conn_tip,
       LangKey::cancel, LangKey::delete_, true},
      {"deletePS", [](auto a) { TipDialogWidgets::showDeletePSDialog(a); }, LangKey::tip_wx, LangKey::delete_ps,
       LangKey::cancel, LangKey::delete_, true},
      {"cancelGen", [](auto a) { TipDialogWidgets::showCancelGenDialog(a); }, LangKey::tip_wx, LangKey::cancel_gen_tip,
       LangKey::think_more, LangKey::confirm, false},
      {"cancelGenSmall", [](auto a) { TipDialogWidgets::showCancelGenDialog(a, true); }, LangKey::tip_wx,
       LangKey::cancel_gen_tip, LangKey::think_more, LangKey::confirm, true},
      {"deleteHistory", [](auto a) { TipDialogWidgets::showDeleteHistoryItemDialog(a); }, LangKey::tip_wx,
       LangKey::tip_delete_confirm, LangKey::cancel, LangKey::confirm, true},
      {"deletePic", [](auto a) { TipDialogWidgets::showDeletePicDialog(a); }, LangKey::tip_wx, LangKey::delete_pic,
       LangKey::cancel, LangKey::delete_, false},
  };
}

}  // namespace

TEST_F(ConfirmationDialogTest, AButtonClosesItsOwnDialogBeforeItsActionWhileAnotherDialogIsAbove) {
  bool ran = false;
  bool wasOwnOpen = true;
  bool wasUpperOpen = false;
  DialogId own = 0;
  DialogId upper = 0;
  // The action records whether each dialog is open at the moment it runs, not after the click
  // returns.
  TipDialogWidgets::showDelConnDialog([&] {
    ran = true;
    wasOwnOpen = UIX::of().isDialogOpen(own);
    wasUpperOpen = UIX::of().isDialogOpen(upper);
  });
  auto* confirmation = topDialog<CommonCenterDialog>();
  ASSERT_NE(confirmation, nullptr);
  own = UIX::of().dialogOf(confirmation);
  ASSERT_NE(own, 0u);
  // Something else opens above the confirmation before the tap lands on it.
  upper = UIX::of().showDialog(box({50, 50}));
  ASSERT_EQ(overlay->dialogCount(), 2);

  click(confirmation->rightButton());

  EXPECT_TRUE(ran);
  // The confirmation is already closed when its action runs, while the unrelated dialog above it
  // stays open throughout.
  EXPECT_FALSE(wasOwnOpen);
  EXPECT_TRUE(wasUpperOpen);
  EXPECT_FALSE(UIX::of().isDialogOpen(own));
  EXPECT_TRUE(UIX::of().isDialogOpen(upper));
}

TEST_F(ConfirmationDialogTest, EachPresetAsksItsQuestionAndOnlyTheRightButtonActs) {
  for (const Preset& preset : presets()) {
    SCOPED_TRACE(preset.name);
    // Each preset is opened twice, once per button, and each click must leave no dialog open.
    for (const bool useRight : {false, true}) {
      int runs = 0;
      preset.show([&] { ++runs; });
      auto* dialog = topDialog<CommonCenterDialog>();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->entity().title(), I18N::text(preset.title));
      EXPECT_EQ(dialog->entity().desc.value_or(""), I18N::text(preset.desc));
      EXPECT_EQ(dialog->leftLabel(), I18N::text(preset.left));
      EXPECT_EQ(dialog->rightLabel(), I18N::text(preset.right));
      EXPECT_EQ(dialog->isSmall(), preset.small);
      click(useRight ? dialog->rightButton() : dialog->leftButton());
      EXPECT_EQ(overlay->dialogCount(), 0);
      EXPECT_EQ(runs, useRight ? 1 : 0);
    }
  }
}

TEST_F(ConfirmationDialogTest, AMaskTapClosesAPresetWithoutRunningIt) {
  for (const Preset& preset : presets()) {
    SCOPED_TRACE(preset.name);
    int runs = 0;
    preset.show([&] { ++runs; });
    ASSERT_EQ(overlay->dialogCount(), 1);
    // The point (5, 5) lies at the window's corner, outside either panel width on a 500-wide
    // window, so the tap lands on the mask.
    tapAt({5, 5});
    EXPECT_EQ(overlay->dialogCount(), 0);
    EXPECT_EQ(runs, 0);
  }
}

TEST_F(ConfirmationDialogTest, QuitRunsItsLeftActionOnlyWhenGiven) {
  int quits = 0;
  int lefts = 0;
  // When a second callback is given, the quit dialog's left button runs it.
  TipDialogWidgets::showQuitDialog([&] { ++quits; }, [&] { ++lefts; });
  click(topDialog<CommonCenterDialog>()->leftButton());
  EXPECT_EQ(lefts, 1);
  // Without that callback the left button only closes, and neither dialog ever ran the quit
  // action.
  TipDialogWidgets::showQuitDialog([&] { ++quits; });
  click(topDialog<CommonCenterDialog>()->leftButton());
  EXPECT_EQ(overlay->dialogCount(), 0);
  EXPECT_EQ(lefts, 1);
  EXPECT_EQ(quits, 0);
}

TEST_F(ConfirmationDialogTest, AnEntityWithoutButtonTextsShowsCancelAndConfirmAndMissingActionsOnlyClose) {
  // An entity with only a description set falls back to the cancel and confirm labels and the tip
  // title, and a right click with no action still closes it.
  CommonDialogEntity entity = CommonDialogEntity::build();
  entity.desc = QStringLiteral("?");
  UIX::of().showDialog(new CommonCenterDialog(entity, false));
  auto* dialog = topDialog<CommonCenterDialog>();
  EXPECT_EQ(dialog->leftLabel(), I18N::text(LangKey::cancel));
  EXPECT_EQ(dialog->rightLabel(), I18N::text(LangKey::confirm));
  EXPECT_EQ(dialog->entity().title(), I18N::text(LangKey::tip_wx));
  click(dialog->rightButton());
  EXPECT_EQ(overlay->dialogCount(), 0);
}

TEST_F(ConfirmationDialogTest, AnActionThatOpensTheNextQuestionOpensItAfterTheFirstClosed) {
  int deletes = 0;
  // The action opens the delete dialog from inside the first dialog's action. A count of exactly 1
  // afterwards shows the first dialog closed rather than staying beneath.
  TipDialogWidgets::showCancelGenDialog([&] { TipDialogWidgets::showDeletePicDialog([&] { ++deletes; }); });
  click(topDialog<CommonCenterDialog>()->rightButton());
  ASSERT_EQ(overlay->dialogCount(), 1);
  auto* next = topDialog<CommonCenterDialog>();
  EXPECT_EQ(next->entity().desc.value_or(""), I18N::text(LangKey::delete_pic));
  click(next->rightButton());
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(overlay->dialogCount(), 0);
}

TEST_F(ConfirmationDialogTest, TheTwoSizesHaveTheirPanelWidths) {
  TipDialogWidgets::showDelConnDialog({});
  // Presets marked small in the table get the 328-wide panel; the others get 380.
  EXPECT_EQ(topDialog<CommonCenterDialog>()->width(), 328);
  TipDialogWidgets::showDeletePicDialog({});
  EXPECT_EQ(topDialog<CommonCenterDialog>()->width(), 380);
}
