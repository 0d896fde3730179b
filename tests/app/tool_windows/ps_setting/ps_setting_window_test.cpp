/*
 * Tests the Photoshop settings window end to end. It covers the empty view when no list exists,
 * adding, switching current, renaming and deleting installations, a save that fails under a held
 * lock, and filtering of multi-window messages by window id. Checks read the tiles and the badge,
 * the settings file through names, the toast, and whether the form is still the top dialog. The
 * table-driven test rebuilds the page from a freshly stored list for every case.
 */
#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/toast_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/tool_windows/ps_setting/ps_setting_fixture.h"

using namespace ps_setting;
using widget_collections::SuperListState;

namespace {

class PsSettingWindowTest : public PsSettingTest {};

}  // namespace

TEST_F(PsSettingWindowTest, WithoutAnyListTheWindowShowsTheEmptyViewAndAddingMakesTheFirstCurrent) {
  // No user file and no list of known installations: the manager has no list at all.
  openWindow();
  ASSERT_EQ(list()->controller->state, SuperListState::EMPTY_DATA);
  auto* body = qobject_cast<widgets::SuperListViewWrapper*>(list()->refresher()->content());
  ASSERT_NE(body, nullptr);
  auto* empty = qobject_cast<widgets::EmptyStateView*>(body->stateView());
  ASSERT_NE(empty, nullptr);
  // The empty view here offers no button, only the page's own add button.
  EXPECT_EQ(empty->buttonText(), QString());

  installation("PS 2024");
  PSConfigDialog* dialog = openAdd();
  ASSERT_NE(dialog, nullptr);
  type(dialog->pathField(), winPath("PS 2024/Photoshop.exe"));
  click(dialog->saveButton());
  settle();
  EXPECT_EQ(configDialog(), nullptr);
  EXPECT_EQ(tileNames(), QStringList{"PS 2024"});
  EXPECT_EQ(badgeName(), "PS 2024");
  EXPECT_EQ(names(readSettings()), "PS 2024 @0 PS 2024");
  // A successful add also puts the plugin into the installation's folder.
  EXPECT_EQ(pluginIn("PS 2024"), kPluginBytes);
}

TEST_F(PsSettingWindowTest, AnInstallationThatCannotBeSavedKeepsTheFormOpenAndSaysSo) {
  openWindow();
  installation("PS 2024");
  // The manager gives up on the lock after 50 ms, so the lock held below makes the save fail
  // quickly.
  manager().setLockTimeoutMs(50);
  // The lock file sits beside the settings file, so its folder must exist before tryLock.
  QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
  // Another window holds the list for longer than this one waits.
  QLockFile otherWindow(settingsFile() + ".lock");
  ASSERT_TRUE(otherWindow.tryLock(0));
  PSConfigDialog* dialog = openAdd();
  ASSERT_NE(dialog, nullptr);
  type(dialog->pathField(), winPath("PS 2024/Photoshop.exe"));
  click(dialog->saveButton());
  // The toast is awaited rather than settled, because the failure arrives only after the manager's
  // lock wait.
  ASSERT_TRUE(base::processEventsUntil([&] { return !visibleToast().isEmpty(); }));
  EXPECT_EQ(visibleToast(), I18N::text(LangKey::modify_fail));
  settle();
  // The very same dialog object is still on top, with its typed path.
  EXPECT_EQ(configDialog(), dialog);
  EXPECT_TRUE(tileNames().isEmpty());
  // Nothing was written, so the settings file is still empty.
  EXPECT_TRUE(readSettingsBytes().isEmpty());
}

TEST_F(PsSettingWindowTest, AnEmptyUserFileShowsTheEmptyView) {
  // An empty JSON object holds no list, and the page treats it like a missing file.
  writeSettings(QByteArray("{}"));
  openWindow();
  EXPECT_EQ(list()->controller->state, SuperListState::EMPTY_DATA);
}

TEST_F(PsSettingWindowTest, InstallationsAreAddedMadeCurrentRenamedAndDeleted) {
  struct Case {
    const char* name;
    QStringList stored;
    int current;
    std::function<void()> act;
    QStringList tiles;
    QString badge;
    QString file;  // names(...) of the file afterwards
    QString toast;
    bool dialogOpen = false;
  };
  const auto add = [this](const QString& path) {
    PSConfigDialog* dialog = openAdd();
    ASSERT_NE(dialog, nullptr);
    type(dialog->pathField(), path);
    click(dialog->saveButton());
    settle();
  };
  // Opens the edit form, presses delete, then answers the confirmation. Delete must be offered, so
  // at least two installations must be stored.
  const auto del = [this](int index, bool confirm) {
    PSConfigDialog* dialog = openEdit(index);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->deleteButton(), nullptr);
    click(dialog->deleteButton());
    settle();
    confirmDelete(confirm);
  };
  // Each case stores a list with a current index, acts, and then states the expected tiles, badge,
  // file, toast and form. For example, deleting index 0 from PS A, PS B, PS C with index 2 current
  // leaves PS B, PS C. The current PS C then moves to index 1, which gives PS B,PS C @1 PS C.
  const std::vector<Case> cases = {
      {"a second installation goes first and the badge stays",
       {"PS A"},
       0,
       [&] {
         installation("PS B");
         add(winPath("PS B/Photoshop.exe"));
       },
       {"PS B", "PS A"},
       "PS A",
       "PS B,PS A @1 PS A",
       ""},
      {"a path already listed is refused",
       {"PS A"},
       0,
       [&] { add(winPath("PS A/Photoshop.exe")); },
       {"PS A"},
       "PS A",
       "PS A @0 PS A",
       kAlreadyAddedToast,
       true},
      {"an extension in capitals is refused",
       {"PS A"},
       0,
       [&] {
         writeFile(diskPath("PS A/PHOTOSHOP.EXE"), "exe");
         add(winPath("PS A/PHOTOSHOP.EXE"));
       },
       {"PS A"},
       "PS A",
       "PS A @0 PS A",
       kRefusedToast,
       true},
      {"tapping a tile moves the badge and writes the file",
       {"PS A", "PS B"},
       0,
       [&] { clickTile(1); },
       {"PS A", "PS B"},
       "PS B",
       "PS A,PS B @1 PS B",
       ""},
      {"the edit icon leaves the current installation alone",
       {"PS A", "PS B"},
       0,
       [&] {
         ASSERT_NE(openEdit(1), nullptr);
         UIX::of().closeDialogOf(configDialog());
         settle();
       },
       {"PS A", "PS B"},
       "PS A",
       "PS A,PS B @0 PS A",
       ""},
      {"renaming the current installation keeps it current",
       {"PS A", "PS B"},
       0,
       [&] {
         PSConfigDialog* dialog = openEdit(0);
         ASSERT_NE(dialog, nullptr);
         type(dialog->notesField(), "Main");
         click(dialog->saveButton());
         settle();
       },
       {"Main", "PS B"},
       "Main",
       "Main,PS B @0 Main",
       I18N::text(l10n::LangKey::save_pic_succ)},
      {"deleting the current one makes the first remaining current",
       {"PS A", "PS B", "PS C"},
       1,
       [&] { del(1, true); },
       {"PS A", "PS C"},
       "PS A",
       "PS A,PS C @0 PS A",
       ""},
      {"deleting another one keeps the current one at its new place",
       {"PS A", "PS B", "PS C"},
       2,
       [&] { del(0, true); },
       {"PS B", "PS C"},
       "PS C",
       "PS B,PS C @1 PS C",
       ""},
      {"a cancelled delete changes nothing and keeps the form",
       {"PS A", "PS B"},
       0,
       [&] { del(1, false); },
       {"PS A", "PS B"},
       "PS A",
       "PS A,PS B @0 PS A",
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the page, every dialog and the toast, so one case's form or toast cannot satisfy the
    // next case's checks.
    closeWindow();
    while (QWidget* open = overlay->topDialogView()) UIX::of().closeDialogOf(open);
    overlay->toast()->hide();
    store(c.stored, c.current);
    openWindow();
    c.act();
    EXPECT_EQ(tileNames(), c.tiles);
    EXPECT_EQ(badgeName(), c.badge);
    EXPECT_EQ(names(readSettings()), c.file);
    EXPECT_EQ(toastText(), c.toast);
    // dialogOpen defaults to false. Only the two refused adds and the cancelled delete expect the
    // form still up.
    EXPECT_EQ(configDialog() != nullptr, c.dialogOpen);
  }
}

// change_lang and sub_window_focus sent for window 10 must change neither the title nor
// operations. The same focus sent for window 30, this window's id, yields exactly one focus
// operation.
TEST_F(PsSettingWindowTest, MessagesForAnotherWindowAreIgnored) {
  store({"PS A"}, 0);
  openWindow();
  const QString title = page->view()->titleBar()->title->text();
  event_wrapper::sendEvent(
      multi_window::OnMultiWindowEvent(0, "change_lang", Json{{"windowId", 10}, {"lang", "en_US"}}));
  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(0, "sub_window_focus", Json{{"windowId", 10}}));
  settle();
  EXPECT_EQ(page->view()->titleBar()->title->text(), title);
  EXPECT_TRUE(operations.isEmpty());

  event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(0, "sub_window_focus", Json{{"windowId", 30}}));
  settle();
  ASSERT_EQ(operations.size(), 1);
  EXPECT_EQ(operations.first().kind, multi_window::WindowOperation::Kind::focus);
}
