/*
 * Drives the Photoshop installation form through the settings page as a user would. Each test
 * stores a list of installations, opens the page, and opens the form from a tile's edit icon or
 * from the add button. It then types into the form's fields and either saves or closes it. Each
 * result is checked in three places: the toast, the stored settings file (by bytes or by parsed
 * items) and the tiles on show. The fixture's reset clears the page, every open dialog and the
 * toast, so looped cases start from nothing.
 */
#include <functional>

#include <QTest>

#include "app/l10n/i18n.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/toast_view.h"
#include "app/widgets/ui_services/uix.h"
#include "tests/app/tool_windows/ps_setting/ps_setting_fixture.h"

using namespace ps_setting;
using l10n::LangKey;
using photoshop::PhotoshopItem;

namespace {

class PsConfigDialogTest : public PsSettingTest {
 protected:
  // Must run before each looped case. A form left open by the previous case would otherwise be
  // what configDialog returns. A toast left showing would otherwise satisfy the next toast check.
  void reset() {
    closeWindow();
    while (QWidget* open = overlay->topDialogView()) UIX::of().closeDialogOf(open);
    overlay->toast()->hide();
  }
};

}  // namespace

TEST_F(PsConfigDialogTest, DeleteIsOfferedOnlyForAStoredInstallationWhileAnotherRemains) {
  struct Case {
    const char* name;
    QStringList stored;
    bool edit;
    bool offersDelete;
  };
  // A single stored installation offers no delete when edited. With two stored, editing offers
  // delete. The add form never offers delete, even beside two installations. Save is expected in
  // all three cases.
  for (const Case& c :
       {Case{"the only installation", {"PS A"}, true, false}, Case{"one of two", {"PS A", "PS B"}, true, true},
        Case{"a new one beside two", {"PS A", "PS B"}, false, false}}) {
    SCOPED_TRACE(c.name);
    reset();
    // The file is written before openWindow, so the page loads exactly these items, with index 0
    // current.
    store(c.stored, 0);
    openWindow();
    PSConfigDialog* dialog = c.edit ? openEdit(0) : openAdd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->deleteButton() != nullptr, c.offersDelete);
    EXPECT_NE(dialog->saveButton(), nullptr);
  }
}

TEST_F(PsConfigDialogTest, TheNameBoxOpensEmptyWithThePresentNameAsItsHint) {
  store({"PS A"}, 0);
  openWindow();
  PSConfigDialog* edit = openEdit(0);
  ASSERT_NE(edit, nullptr);
  // The stored name is shown only as the placeholder, never as the box's text.
  EXPECT_EQ(edit->notesField()->text(), QString());
  EXPECT_EQ(edit->notesField()->placeholderText(), "PS A");
  EXPECT_EQ(edit->pathField()->text(), winPath("PS A/Photoshop.exe"));
  // Text typed here and abandoned by closing must not carry over into the add form opened next.
  type(edit->notesField(), "typed");
  UIX::of().closeDialogOf(edit);
  settle();

  PSConfigDialog* add = openAdd();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->notesField()->text(), QString());
  // With no present name to show, the hint falls back to the localized notes hint.
  EXPECT_EQ(add->notesField()->placeholderText(), I18N::text(LangKey::ps_version_notes_hint));
  EXPECT_EQ(add->pathField()->text(), QString());
}

TEST_F(PsConfigDialogTest, AnEditedPathIsCheckedAndCarriesItsFolderAndProgramName) {
  struct Case {
    const char* name;
    std::function<QString()> path;  // typed into the path box
    QString toast;
    bool stored;
  };
  // One failing case for each refusal, and one accepted path. A non-Photoshop file and an empty
  // path give kRefusedToast. PS B's path, stored at index 1, gives kAlreadyAddedToast while
  // editing index 0. A fresh folder made by installation is saved.
  const std::vector<Case> cases = {
      {"a file that is no Photoshop program",
       [this] {
         // The file really exists on disk, so the refusal cannot come from a missing file.
         writeFile(diskPath("PS A/readme.txt"), "text");
         return winPath("PS A/readme.txt");
       },
       kRefusedToast, false},
      {"an empty path", [] { return QString(); }, kRefusedToast, false},
      {"the path of another installation", [this] { return winPath("PS B/Photoshop.exe"); }, kAlreadyAddedToast, false},
      {"a new installation folder",
       [this] {
         installation("PS New", true);
         return winPath("PS New/Photoshop.exe");
       },
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    store({"PS A", "PS B"}, 0);
    // Captured before the window opens, so any write made by a refused save shows up as a byte
    // difference.
    const QByteArray before = readSettingsBytes();
    openWindow();
    PSConfigDialog* dialog = openEdit(0);
    ASSERT_NE(dialog, nullptr);
    // c.path() runs only here, after reset and store, so the files it writes belong to this case
    // alone.
    type(dialog->pathField(), c.path());
    click(dialog->saveButton());
    settle();
    if (!c.stored) {
      EXPECT_EQ(toastText(), c.toast);
      EXPECT_EQ(readSettingsBytes(), before);
      EXPECT_NE(configDialog(), nullptr);
      // The tile keeps the item exactly as store formatted it.
      EXPECT_EQ(tiles().at(0)->item(), formatted("PS A", true));
      continue;
    }
    EXPECT_EQ(configDialog(), nullptr);
    const PhotoshopItem saved = readSettings().photoshops->at(0);
    EXPECT_EQ(saved.path, winPath("PS New/Photoshop.exe"));
    // The typed path is split into a folder and a program. For example, PS New/Photoshop.exe gives
    // dir PS New and exec Photoshop.exe.
    EXPECT_EQ(saved.dir, winPath("PS New"));
    EXPECT_EQ(saved.exec, "Photoshop.exe");
    // The name is the user's, not derived from the new folder.
    EXPECT_EQ(saved.name, "PS A");
    EXPECT_EQ(tiles().at(0)->item(), saved);
  }
}

TEST_F(PsConfigDialogTest, KeepingThePathWhileErasingTheNameStoresAnEmptyName) {
  store({"PS A", "PS B"}, 1);
  openWindow();
  PSConfigDialog* dialog = openEdit(0);
  ASSERT_NE(dialog, nullptr);
  // Typing a character first gives type's Backspace something to erase, so the box really changes
  // to empty. The saved name is then empty even though the placeholder showed PS A. Current stays
  // at index 1, so the badge remains on PS B.
  type(dialog->notesField(), "x");
  type(dialog->notesField(), "");
  click(dialog->saveButton());
  settle();
  EXPECT_EQ(configDialog(), nullptr);
  PhotoshopItem expected = formatted("PS A", true);
  expected.name = QString();
  EXPECT_EQ(readSettings().photoshops->at(0), expected);
  EXPECT_EQ(badgeName(), "PS B");
}

TEST_F(PsConfigDialogTest, ClosingTheFormWithoutSavingLeavesTheInstallationAsItWas) {
  store({"PS A", "PS B"}, 0);
  const QByteArray before = readSettingsBytes();
  openWindow();
  PSConfigDialog* dialog = openEdit(1);
  ASSERT_NE(dialog, nullptr);
  type(dialog->pathField(), winPath("elsewhere/Photoshop.exe"));
  type(dialog->notesField(), "renamed");
  // The close icon belongs to the form's own ToolBarView child, not to a button the form exposes.
  auto* bar = dialog->findChild<widgets::ToolBarView*>();
  ASSERT_NE(bar, nullptr);
  click(bar->closeIcon);
  settle();
  EXPECT_EQ(configDialog(), nullptr);

  // A later change of another installation writes the list without the abandoned edit.
  clickTile(1);
  EXPECT_EQ(tiles().at(1)->item(), formatted("PS B", true));
  const auto saved = readSettings();
  EXPECT_EQ(saved.photoshops->at(1), formatted("PS B", true));
  // The tap moved current from 0 to 1 and so did write the file. The equality checks above
  // therefore show the abandoned edit was left out of that write.
  EXPECT_NE(readSettingsBytes(), before);
  EXPECT_EQ(names(saved), "PS A,PS B @1 PS B");
  // Opening the form again starts from the stored installation.
  PSConfigDialog* again = openEdit(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pathField()->text(), winPath("PS B/Photoshop.exe"));
  EXPECT_EQ(again->notesField()->placeholderText(), "PS B");
}
