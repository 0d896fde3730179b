#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "app/event/global_events.h"
#include "app/l10n/asset_x.h"
#include "app/photoshop/plugin_file.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/ui_services/toast_view.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/photoshop/photoshop_fixture.h"

using namespace photoshop;

namespace {

using PhotoshopListTest = PhotoshopTest;

PhotoshopSettingConfig listOf(const QList<PhotoshopItem>& items, int currentIndex, const QString& currentName) {
  PhotoshopSettingConfig config;
  config.photoshops = items;
  config.current_index = currentIndex;
  config.current_name = currentName;
  return config;
}

TEST_F(PhotoshopListTest, AddDeleteAndTheCurrentInstallation) {
  const PhotoshopItem a = formatted("A"), b = formatted("B"), c = formatted("C");
  PhotoshopItem aRenamed = installation("A");
  aRenamed.name = "A2";
  PhotoshopItem bRenamed = installation("B");
  bRenamed.name = "B2";
  using Op = std::function<QCoro::Task<bool>(PhotoshopSettingManager&)>;
  const struct {
    const char* what;
    std::optional<PhotoshopSettingConfig> before;  // none: no settings file
    Op op;
    QString after;
  } cases[] = {
      {"first add makes it current", std::nullopt,
       [&](PhotoshopSettingManager& m) { return m.add(false, installation("A")); }, "A @0 A"},
      {"first default add makes it current", std::nullopt,
       [&](PhotoshopSettingManager& m) { return m.add(true, installation("A")); }, "A @0 A"},
      {"a non-default add keeps the same installation current", listOf({a}, 0, "A"),
       [&](PhotoshopSettingManager& m) { return m.add(false, installation("B")); }, "B,A @1 A"},
      {"a default add becomes current at the head", listOf({a, b}, 1, "B"),
       [&](PhotoshopSettingManager& m) { return m.add(true, installation("C")); }, "C,A,B @0 C"},
      {"a known path is replaced in place", listOf({a, b, c}, 0, "A"),
       [&](PhotoshopSettingManager& m) { return m.add(false, bRenamed); }, "A,B2,C @0 A"},
      {"a known path added as default becomes current where it is", listOf({a, b, c}, 0, "A"),
       [&](PhotoshopSettingManager& m) { return m.add(true, installation("C")); }, "A,B,C @2 C"},
      {"replacing the current entry carries its new name", listOf({a, b}, 0, "A"),
       [&](PhotoshopSettingManager& m) { return m.add(false, aRenamed); }, "A2,B @0 A2"},
      {"deleting the current entry makes the first current", listOf({a, b, c}, 1, "B"),
       [&](PhotoshopSettingManager& m) { return m.delete_(1, b); }, "A,C @0 A"},
      {"deleting before the current entry follows it", listOf({a, b, c}, 2, "C"),
       [&](PhotoshopSettingManager& m) { return m.delete_(0, a); }, "B,C @1 C"},
      {"deleting after the current entry leaves it", listOf({a, b, c}, 0, "A"),
       [&](PhotoshopSettingManager& m) { return m.delete_(2, c); }, "A,B @0 A"},
      {"changing the current use takes both values", listOf({a, b, c}, 0, "A"),
       [&](PhotoshopSettingManager& m) { return m.changeCurrentUse("C", 2); }, "A,B,C @2 C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(settingsFile());
    manager().init();
    if (c.before) {
      writeSettings(*c.before);
      run(manager().initConfig());
    }
    EXPECT_TRUE(run(c.op(manager())));
    EXPECT_EQ(names(readSettings()), c.after);
    EXPECT_EQ(names(manager().config), c.after);
  }
}

TEST_F(PhotoshopListTest, AddFillsTheEntryAndTellsTheWindow) {
  int refreshes = 0;
  auto subscription = event_wrapper::registerGlobalEvent<RefreshEvent>([&](const RefreshEvent&) { ++refreshes; });
  PhotoshopItem picked = installation("Adobe Photoshop 2024");
  picked.path.replace('\\', '/');  // as Qt's picker answers
  ASSERT_TRUE(run(manager().add(false, picked)));
  EXPECT_EQ(readSettings(), listOf({formatted("Adobe Photoshop 2024")}, 0, "Adobe Photoshop 2024"));
  ASSERT_TRUE(base::processEventsUntil([&] { return refreshes == 1; }));
}

TEST_F(PhotoshopListTest, ModifyReplacesTheEditedEntryAndToasts) {
  writeSettings(listOf({formatted("A", true), formatted("B", true)}, 1, "B"));
  run(manager().initConfig());

  // The settings window renames its own copy of the current entry.
  PhotoshopItem edited = manager().config.photoshops->at(1);
  const PhotoshopItem original = edited;
  edited.name = "Photoshop B";
  ASSERT_TRUE(run(manager().modify(edited, original)));
  EXPECT_EQ(names(readSettings()), "A,Photoshop B @1 Photoshop B");
  EXPECT_EQ(toastText(), "Picture saved");
  EXPECT_DOUBLE_EQ(overlay->toast()->style().fontSize, 12);
  EXPECT_EQ(pluginIn("B"), kPluginBytes);  // the current installation got the plug-in

  // An entry that is not there changes nothing and writes nothing.
  const QByteArray before = readSettingsBytes();
  PhotoshopItem stranger = formatted("Z");
  EXPECT_FALSE(run(manager().modify(stranger)));
  EXPECT_EQ(readSettingsBytes(), before);
}

TEST_F(PhotoshopListTest, ModifyWritesNothingWhenThePluginCannotBeInstalled) {
  // The current installation's folder is gone, so its Plug-ins folder cannot be made.
  PhotoshopItem gone = formatted("Gone");
  QDir(diskPath("Gone")).removeRecursively();
  writeSettings(listOf({gone, formatted("B")}, 0, "Gone"));
  run(manager().initConfig());
  const QByteArray before = readSettingsBytes();
  PhotoshopItem edited = gone;
  edited.name = "Renamed";
  EXPECT_THROW(run(manager().modify(edited, gone)), PluginCopyError);
  EXPECT_EQ(readSettingsBytes(), before);
}

TEST_F(PhotoshopListTest, AnOutOfRangeCurrentIndexMeansNoCurrentInstallation) {
  for (int index : {2, 7, -1}) {
    SCOPED_TRACE(index);
    QFile::remove(settingsFile());
    writeSettings(listOf({formatted("A", true), formatted("B", true)}, index, "B"));
    starts.clear();

    EXPECT_TRUE(run(manager().checkDefaultPhotoshop()));
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_TRUE(loggedContaining(QStringLiteral("current_index %1 不在 PS 列表内").arg(index)));
    EXPECT_NO_THROW(run(manager().check8li()));
    EXPECT_NO_THROW(manager().cover8il());
    EXPECT_TRUE(pluginIn("A").isEmpty());
    EXPECT_TRUE(pluginIn("B").isEmpty());
    EXPECT_FALSE(run(manager().getCurrent()).has_value());

    // The list can still be changed and repaired.
    EXPECT_TRUE(run(manager().delete_(0, formatted("A"))));
    EXPECT_TRUE(run(manager().changeCurrentUse("B", 0)));
    EXPECT_EQ(run(manager().getCurrent()), formatted("B"));
  }
}

TEST_F(PhotoshopListTest, GetCurrentReadsTheFileAgain) {
  EXPECT_FALSE(run(manager().getCurrent()).has_value());  // no file
  writeSettings(listOf({formatted("A"), formatted("B")}, 1, "B"));
  EXPECT_EQ(run(manager().getCurrent()), formatted("B"));
  // Another window changed the current installation.
  writeSettings(listOf({formatted("A"), formatted("B")}, 0, "A"));
  EXPECT_EQ(run(manager().getCurrent()), formatted("A"));
  for (const QByteArray& bytes : {QByteArray(""), QByteArray(R"({"photoshops":[]})"), QByteArray("{not json")}) {
    SCOPED_TRACE(bytes.toStdString());
    writeSettings(bytes);
    EXPECT_FALSE(run(manager().getCurrent()).has_value());
  }
}

TEST_F(PhotoshopListTest, TwoWindowsKeepEachOthersEntries) {
  base::WindowScope& first = scope;
  ASSERT_TRUE(run(manager().add(false, installation("A"))));
  {
    base::WindowScope second(60);
    second.makeCurrent();
    manager().setOs(OsKind::windows);
    manager().setEnvAssetsPath(winPath("env"));
    run(manager().initConfig());
    ASSERT_TRUE(run(manager().add(true, installation("B"))));
  }
  first.makeCurrent();
  // This window still holds only [A] in memory; its change goes onto the file's [B, A].
  ASSERT_EQ(names(manager().config), "A @0 A");
  ASSERT_TRUE(run(manager().add(false, installation("C"))));
  EXPECT_EQ(names(readSettings()), "C,B,A @1 B");
}

TEST_F(PhotoshopListTest, AnUnreadableSettingsFileIsMovedAsideAndANewInstallationIsSaved) {
  for (const QByteArray& bytes : {QByteArray("{broken"), QByteArray(R"({"photoshops": 3})")}) {
    SCOPED_TRACE(bytes.toStdString());
    const QDir folder = QFileInfo(settingsFile()).absoluteDir();
    for (const QString& name : folder.entryList({"*.damaged-*"}, QDir::Files)) QFile::remove(folder.filePath(name));
    // Found damaged when the window starts.
    writeSettings(bytes);
    manager().init();
    run(manager().initConfig());
    ASSERT_TRUE(run(manager().add(true, installation("A"))));
    EXPECT_EQ(names(readSettings()), "A @0 A");
    // Found damaged only when a change is written: another window broke it meanwhile.
    writeSettings(bytes);
    ASSERT_TRUE(run(manager().add(true, installation("B"))));
    EXPECT_EQ(readSettings().indexOfPath(formatted("B").path), 0);
    const QStringList aside = folder.entryList({QFileInfo(settingsFile()).fileName() + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 2);
    for (const QString& name : aside) {
      QFile kept(folder.filePath(name));
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), bytes);
    }
  }
}

TEST_F(PhotoshopListTest, AnInstallationThatCannotBeWrittenIsNotShownAsAdded) {
  manager().setLockTimeoutMs(50);
  QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
  QLockFile otherWindow(settingsFile() + ".lock");
  ASSERT_TRUE(otherWindow.tryLock(0));
  EXPECT_FALSE(run(manager().add(true, installation("A"))));
  EXPECT_FALSE(manager().checkPsExist(formatted("A").path));
  EXPECT_TRUE(readSettingsBytes().isEmpty());
}

TEST_F(PhotoshopListTest, ThePickerRefusesAnInstallationAlreadyListed) {
  ASSERT_TRUE(run(manager().add(false, installation("A"))));
  EXPECT_FALSE(FilePickerUtils::checkPSExecutable(formatted("A").path));
  EXPECT_EQ(toastText(), "该版本 Photoshop 已添加过了");
  EXPECT_TRUE(FilePickerUtils::checkPSExecutable(formatted("B").path));
}

}  // namespace
