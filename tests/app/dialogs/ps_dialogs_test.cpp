/*
 * Exercises the Photoshop dialogs: PsOpenPick turns a PhotoshopSettingConfig into unique dropdown
 * labels and a chosen index, PsOpenDialog shows those labels and starts the chosen entry's path,
 * and NoPsDialog takes a typed or picked path, saves it as the current installation under the
 * settings lock and then starts it. The help-bearing dialogs are checked to hand the build's help
 * address plus their own anchor to a replaceable URL launcher. Configs are built with entry,
 * listOf and twins. Each dialog is shown through UIX, found with topDialog and driven with
 * synthetic clicks, and the fixture's recorded starts, toasts and settings file show the outcome.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>
#include <QVariantAnimation>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/utils/file_picker_utils.h"
#include "app/utils/launch_web.h"
#include "app/widgets/dialogs/dialog_style.h"
#include "app/widgets/dialogs/help_dialogs.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/dialogs/ps_dialogs.h"
#include "app/widgets/dialogs/ps_open_pick.h"
#include "app/widgets/dropdown/animated_section.h"
#include "app/widgets/dropdown/custom_dropdown.h"
#include "app/widgets/dropdown/drop_down_field.h"
#include "app/widgets/dropdown/dropdown_overlay.h"
#include "app/widgets/dropdown/items_list.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "tests/app/dialogs/dialogs_fixture.h"

using dialogs::NoPsDialog;
using dialogs::PsOpenDialog;
using dialogs::PsOpenPick;
using photoshop::PhotoshopItem;
using photoshop::PhotoshopSettingConfig;

namespace {

// Only the path and display name are set; the last two string fields stay empty.
PhotoshopItem entry(const QString& path, const QString& name) { return PhotoshopItem{path, name, "", ""}; }

// Nothing here checks currentIndex against the list or currentName against the entry at that
// index, so cases can set an index past the end or a name that disagrees with it.
PhotoshopSettingConfig listOf(QList<PhotoshopItem> items, int currentIndex, const QString& currentName) {
  PhotoshopSettingConfig config;
  config.photoshops = std::move(items);
  config.current_index = currentIndex;
  config.current_name = currentName;
  return config;
}

// Two installations whose folders share a name, and a third.
PhotoshopSettingConfig twins(int currentIndex = 0) {
  // Entries 0 and 1 share the name "Photoshop 2023" and differ only in path, so only the index
  // tells them apart. The current name is always "Photoshop 2023", so twins(2) points at an entry
  // with another name.
  return listOf({entry("C:\\A\\Photoshop 2023\\Photoshop.exe", "Photoshop 2023"),
                 entry("D:\\B\\Photoshop 2023\\Photoshop.exe", "Photoshop 2023"),
                 entry("E:\\Photoshop 2024\\Photoshop.exe", "Photoshop 2024")},
                currentIndex, "Photoshop 2023");
}

class PsDialogsTest : public DialogsTest {
 protected:
  // Opens the dropdown of the top Photoshop-open dialog and taps the row with that text.
  void pickInDropdown(PsOpenDialog* dialog, const QString& text) {
    widgets::CustomDropdown* dropdown = dialog->dropdown();
    click(dropdown->field());
    widgets::DropdownOverlay* panel = dropdown->overlay();
    ASSERT_NE(panel, nullptr);
    // Jumping the open animation to its end lets the panel be fully open before its rows are
    // searched and clicked.
    QVariantAnimation* animation = panel->section()->animController();
    animation->setCurrentTime(animation->duration());
    ASSERT_NE(panel->listBox(), nullptr);
    for (widgets::DropdownItemRow* row : panel->listBox()->rows()) {
      if (row->text() == text) {
        click(row);
        return;
      }
    }
    // Reached only when no row's text equals the label, e.g. "Photoshop 2023 (3)" with twins().
    FAIL() << "no row " << text.toStdString();
  }

  // The expected record of exactly one start of path, with an empty second member.
  QList<Start> started(const QString& path) const { return {{path, {}}}; }
};

}  // namespace

// The second twin's label gets " (2)" so all labels differ. Picking that label maps back to index
// 1 while name() stays the shared name, and pathToStart goes by index, so it gives the D: path. An
// unknown label leaves the index at 1.
TEST(PsOpenPickTest, LabelsTellTwinsApartAndThePickKeepsItsPosition) {
  PsOpenPick pick(twins());
  EXPECT_EQ(pick.labels(), (QStringList{"Photoshop 2023", "Photoshop 2023 (2)", "Photoshop 2024"}));
  EXPECT_EQ(pick.index(), 0);
  pick.pickLabel("Photoshop 2023 (2)");
  EXPECT_EQ(pick.name(), "Photoshop 2023");
  EXPECT_EQ(pick.index(), 1);
  EXPECT_EQ(pick.pathToStart(twins()), "D:\\B\\Photoshop 2023\\Photoshop.exe");
  pick.pickLabel("no such entry");
  EXPECT_EQ(pick.index(), 1);
}

// The current index is kept when its entry carries current_name. Otherwise the index moves to the
// first entry with that name: index 2 with name 2023 gives 0, and index 9 with name 2024 gives 2.
// With no matching name or an empty list the index is -1 and there is no path.
TEST(PsOpenPickTest, AStartingPointComesFromTheCurrentEntry) {
  struct Case {
    const char* name;
    PhotoshopSettingConfig config;
    int index;
    std::optional<QString> path;
  };
  const std::vector<Case> cases = {
      {"current index with the current name", twins(1), 1, "D:\\B\\Photoshop 2023\\Photoshop.exe"},
      {"index at another name: the first with the name", listOf(twins().photoshops.value(), 2, "Photoshop 2023"), 0,
       "C:\\A\\Photoshop 2023\\Photoshop.exe"},
      {"index outside the list", listOf(twins().photoshops.value(), 9, "Photoshop 2024"), 2,
       "E:\\Photoshop 2024\\Photoshop.exe"},
      {"a name no entry has", listOf(twins().photoshops.value(), 0, "Gone"), -1, std::nullopt},
      {"an empty list", listOf({}, 0, ""), -1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PsOpenPick pick(c.config);
    EXPECT_EQ(pick.index(), c.index);
    EXPECT_EQ(pick.pathToStart(c.config), c.path);
  }
}

TEST(PsOpenPickTest, ASuffixedLabelNeverRepeatsAnInstallationsOwnName) {
  // Suffix numbering skips labels already taken by real names: the second "PS" would become "PS
  // (2)", but entry c is literally named "PS (2)", so it gets "PS (3)".
  const PsOpenPick pick(listOf({entry("a", "PS"), entry("b", "PS"), entry("c", "PS (2)")}, 0, "PS"));
  EXPECT_EQ(pick.labels(), (QStringList{"PS", "PS (3)", "PS (2)"}));
}

// With twins(1) the dialog starts at index 1, so pressing open without touching the dropdown
// starts the D: twin and closes the dialog. startTargetPs already holds the name as soon as the
// dialog is shown.
TEST_F(PsDialogsTest, OpenWithoutAPickStartsTheCurrentInstallationAndCloses) {
  manager().config = twins(1);
  UIX::of().showDialog(new PsOpenDialog);
  auto* dialog = topDialog<PsOpenDialog>();
  EXPECT_EQ(AIPanelManager::instance().startTargetPs, "Photoshop 2023");
  click(dialog->openButton());
  EXPECT_EQ(starts, started("D:\\B\\Photoshop 2023\\Photoshop.exe"));
  EXPECT_EQ(overlay->dialogCount(), 0);
  // The pick never changes the current installation.
  EXPECT_EQ(manager().config.current_index, 1);
}

// The pick must carry the index and not just the name: both twins share the name, so the C: path
// starting here would mean the index was lost.
TEST_F(PsDialogsTest, PickingTheSecondTwinStartsThatOne) {
  manager().config = twins(0);
  UIX::of().showDialog(new PsOpenDialog);
  auto* dialog = topDialog<PsOpenDialog>();
  pickInDropdown(dialog, "Photoshop 2023 (2)");
  EXPECT_EQ(AIPanelManager::instance().startTargetPs, "Photoshop 2023");
  click(dialog->openButton());
  EXPECT_EQ(starts, started("D:\\B\\Photoshop 2023\\Photoshop.exe"));
  EXPECT_EQ(manager().config.current_index, 0);
}

// The root's pixels are grabbed over the second row, 2 px in from its left edge at mid-height.
// With the window palette forced to white, a row painted without the panel's fill would show white
// at that spot.
TEST_F(PsDialogsTest, TheOpenListIsDrawnOnThePanelFillOverAWhitePage) {
  // The entry page's white page, which a list of white texts must never show through.
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, Qt::white);
  root->setPalette(palette);
  manager().config = twins(0);
  UIX::of().showDialog(new PsOpenDialog);
  widgets::CustomDropdown* dropdown = topDialog<PsOpenDialog>()->dropdown();
  click(dropdown->field());
  widgets::DropdownOverlay* panel = dropdown->overlay();
  ASSERT_NE(panel, nullptr);
  QVariantAnimation* animation = panel->section()->animController();
  animation->setCurrentTime(animation->duration());
  // Lets layout and painting after the animation jump happen before the grab.
  QCoreApplication::processEvents();
  widgets::DropdownItemRow* row = panel->listBox()->rows().value(1);
  ASSERT_NE(row, nullptr);
  const QImage picture = root->grab().toImage();
  const QPoint spot = row->mapTo(root.get(), QPoint(2, row->height() / 2));
  EXPECT_EQ(picture.pixelColor(spot), QColor(0x41, 0x41, 0x41));
}

// Each of the look's three text styles resolves its font from the dropdown's own font. All three
// must come out in the family and weight of dialogs::regularText(20) and not fall back to the
// widgets' face.
TEST_F(PsDialogsTest, TheOpenListIsSetInTheDialogsRegularFace) {
  manager().config = twins(0);
  UIX::of().showDialog(new PsOpenDialog);
  widgets::CustomDropdown* dropdown = topDialog<PsOpenDialog>()->dropdown();
  const QFont face = dialogs::regularText(20).font();
  // The widgets' own face is what the dropdown falls back to; it must not be what the dialog shows.
  ASSERT_NE(dropdown->font().families(), face.families());
  const widgets::DropdownLook& look = dropdown->look();
  for (const widgets::DropdownTextStyle* style : {&look.hintStyle, &look.selectedStyle, &look.listItemStyle}) {
    const QFont drawn = style->font(dropdown->font());
    EXPECT_EQ(drawn.families(), face.families());
    EXPECT_EQ(drawn.weight(), face.weight());
  }
}

// With current_name matching no entry the index is -1, so open has no path: nothing starts and the
// dialog count stays at one.
TEST_F(PsDialogsTest, AnUnknownNameStartsNothingAndKeepsTheDialogOpen) {
  manager().config = listOf(twins().photoshops.value(), 0, "Gone");
  UIX::of().showDialog(new PsOpenDialog);
  click(topDialog<PsOpenDialog>()->openButton());
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(overlay->dialogCount(), 1);
}

// The dropdown pick lives only in that dialog instance. After closing with the icon and showing a
// fresh PsOpenDialog, startTargetPs and the started path return to the config's current entry, the
// C: twin at index 0.
TEST_F(PsDialogsTest, EachOpeningStartsFromTheCurrentNameAgain) {
  manager().config = twins(0);
  UIX::of().showDialog(new PsOpenDialog);
  pickInDropdown(topDialog<PsOpenDialog>(), "Photoshop 2024");
  EXPECT_EQ(AIPanelManager::instance().startTargetPs, "Photoshop 2024");
  click(topDialog<PsOpenDialog>()->findChild<QWidget*>("closeIcon"));
  ASSERT_EQ(overlay->dialogCount(), 0);
  EXPECT_TRUE(starts.isEmpty());

  UIX::of().showDialog(new PsOpenDialog);
  EXPECT_EQ(AIPanelManager::instance().startTargetPs, "Photoshop 2023");
  click(topDialog<PsOpenDialog>()->openButton());
  EXPECT_EQ(starts, started("C:\\A\\Photoshop 2023\\Photoshop.exe"));
}

// The path is typed into the field one character at a time, and item() must follow the text. Save
// finishes asynchronously, so the test waits for a recorded start before reading the settings file
// back and checking that the typed item and its name became current.
TEST_F(PsDialogsTest, ATypedPathIsSavedAsTheCurrentInstallationThenStarted) {
  const PhotoshopItem typed = installation("PS Typed");
  UIX::of().showDialog(new NoPsDialog(PhotoshopItem{}));
  auto* dialog = topDialog<NoPsDialog>();
  QTest::keyClicks(dialog->pathField(), typed.path);
  EXPECT_EQ(dialog->item().path, typed.path);

  click(dialog->saveButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return !starts.isEmpty(); }));
  EXPECT_EQ(starts, started(typed.path));
  EXPECT_EQ(overlay->dialogCount(), 0);
  const PhotoshopSettingConfig saved = readSettings();
  ASSERT_TRUE(saved.current().has_value());
  EXPECT_EQ(saved.current()->path, typed.path);
  EXPECT_EQ(saved.current_name, "PS Typed");
}

// A 50 ms lock timeout plus a QLockFile held on the settings file's ".lock" sibling make the save
// fail. The dialog shows the modify_fail toast, stays open, starts nothing, writes no settings
// bytes, and the manager does not know the path. After unlock, save on the same dialog succeeds,
// so a failed save must leave the dialog usable.
TEST_F(PsDialogsTest, AnInstallationThatCannotBeSavedIsSaidSoAndNothingStarts) {
  const PhotoshopItem typed = installation("PS Typed");
  manager().setLockTimeoutMs(50);
  // The lock file sits beside the settings file, so that folder must exist before tryLock can
  // create it.
  QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
  // Another window holds the list for longer than this one waits.
  QLockFile otherWindow(settingsFile() + ".lock");
  // tryLock(0) does not wait, so this asserts the test really holds the lock before the dialog
  // tries to save.
  ASSERT_TRUE(otherWindow.tryLock(0));
  UIX::of().showDialog(new NoPsDialog(PhotoshopItem{}));
  auto* dialog = topDialog<NoPsDialog>();
  QTest::keyClicks(dialog->pathField(), typed.path);

  click(dialog->saveButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return !visibleToast().isEmpty(); }));
  EXPECT_EQ(visibleToast(), I18N::text(LangKey::modify_fail));
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(overlay->dialogCount(), 1);
  EXPECT_TRUE(readSettingsBytes().isEmpty());
  EXPECT_FALSE(manager().checkPsExist(typed.path));

  // Once the other window lets go, the same press saves and starts it.
  otherWindow.unlock();
  click(dialog->saveButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return !starts.isEmpty(); }));
  EXPECT_EQ(overlay->dialogCount(), 0);
  EXPECT_EQ(readSettings().current_name, "PS Typed");
}

TEST_F(PsDialogsTest, APickedFileFillsTheFieldAndACancelledPickLeavesIt) {
  // The picker is a separate top-level window, so it is found by scanning top-level widgets for a
  // visible QFileDialog.
  const auto openPicker = []() -> QFileDialog* {
    for (auto* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  };
  installation("PS Picked");
  const QString file = diskPath("PS Picked/Photoshop.exe");
  UIX::of().showDialog(new NoPsDialog(PhotoshopItem{}));
  auto* dialog = topDialog<NoPsDialog>();

  // The icon's action, started here: a picker opened from inside the synthetic click drops the
  // selection the test makes (the cancelled pick below does go through the icon).
  auto picking = dialog->pickFile();
  ASSERT_TRUE(base::processEventsUntil([&] { return openPicker() != nullptr; }));
  openPicker()->selectFile(file);
  QMetaObject::invokeMethod(openPicker(), "accept");
  // The pick is an asynchronous task; running it to completion delivers the accepted file before
  // the checks below.
  base::runToCompletion(std::move(picking));
  EXPECT_EQ(dialog->item().path, file);
  EXPECT_EQ(dialog->pathField()->text(), file);

  click(dialog->fileIcon());
  ASSERT_TRUE(base::processEventsUntil([&] { return openPicker() != nullptr; }));
  // A rejected pick must leave the field and item() at the earlier file, start nothing and keep
  // the dialog open.
  openPicker()->reject();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->pathField()->text(), file);
  EXPECT_EQ(dialog->item().path, file);
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(overlay->dialogCount(), 1);
}

// Saving with an empty field is refused before the settings are touched: the file stays without
// bytes and the dialog stays open.
TEST_F(PsDialogsTest, AnEmptyPathIsRefusedAndTheDialogStays) {
  UIX::of().showDialog(new NoPsDialog(PhotoshopItem{}));
  click(topDialog<NoPsDialog>()->saveButton());
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->dialogCount(), 1);
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_TRUE(readSettingsBytes().isEmpty());
}

TEST_F(PsDialogsTest, HelpEntriesOpenTheirAnchorAndLeaveTheDialogOpen) {
  // The document's address is a build setting, as the other hosts are.
  const QString savedHelp = BuildConfig::get().helpDocUrl;
  // A fixed address lets the expected launched URL be built exactly as base plus "#" plus the
  // anchor.
  BuildConfig::mutableForTests().helpDocUrl = QStringLiteral("http://127.0.0.1:9/docs/help.html");
  QStringList opened;
  // The launcher records each URL and reports success instead of opening a browser.
  setUrlLauncher([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
    const char* anchor;
  };
  const std::vector<Case> cases = {
      {"ai fail", [] { return new dialogs::AiFailDialog; }, dialogs::help_doc::kAiFailAnchor},
      {"help large", [] { return new dialogs::HelpDialog(false); }, dialogs::help_doc::kControlNetAnchor},
      {"help small", [] { return new dialogs::HelpDialog(true); }, dialogs::help_doc::kControlNetAnchor},
      {"no plug-in", [] { return new dialogs::NoPsPluginDialog; }, dialogs::help_doc::kPsPluginAnchor},
  };
  // Each case clicks the dialog's "helpButton" child and expects exactly one launch of its anchor.
  // The dialog must still be open afterwards and closes only through its close icon.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    UIX::of().showDialog(c.make());
    QWidget* view = overlay->topDialogView();
    QWidget* help = view->findChild<QWidget*>("helpButton");
    ASSERT_NE(help, nullptr);
    click(help);
    ASSERT_TRUE(base::processEventsUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1:9/docs/help.html#") + QLatin1String(c.anchor)});
    EXPECT_EQ(overlay->dialogCount(), 1);
    click(view->findChild<QWidget*>("closeIcon"));
    EXPECT_EQ(overlay->dialogCount(), 0);
  }
  // Restores the default launcher and the build's help address for later tests.
  setUrlLauncher({});
  BuildConfig::mutableForTests().helpDocUrl = savedHelp;
}

// A launcher returning false stands for a document that could not open; the dialog must remain
// shown as before.
TEST_F(PsDialogsTest, AHelpDocumentThatCannotOpenLeavesTheDialogAsItIs) {
  setUrlLauncher([](const QUrl&) { return false; });
  UIX::of().showDialog(new dialogs::AiFailDialog);
  click(overlay->topDialogView()->findChild<QWidget*>("helpButton"));
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->dialogCount(), 1);
  setUrlLauncher({});
}
