#include <gtest/gtest.h>

#include "app/photoshop/plugin_checker.h"
#include "app/photoshop/plugin_file.h"
#include "tests/app/photoshop/photoshop_fixture.h"

using namespace photoshop;

namespace {

using PluginFileTest = PhotoshopTest;

void makeCurrent(PhotoshopSettingManager& manager, const PhotoshopItem& item) {
  manager.config.photoshops = QList<PhotoshopItem>{item};
  manager.config.current_index = 0;
  manager.config.current_name = item.name;
}

TEST_F(PluginFileTest, AddingInstallsThePluginIntoTheCurrentInstallation) {
  writeSettings(PhotoshopSettingConfig{QList<PhotoshopItem>{formatted("A", true)}, "A", 0});
  run(manager().initConfig());
  ASSERT_TRUE(run(manager().add(false, installation("B"))));
  EXPECT_EQ(pluginIn("A"), kPluginBytes);
  EXPECT_FALSE(QFile::exists(diskPath("B/Plug-ins")));  // B is not current
  EXPECT_TRUE(logged("文件复制成功"));
}

TEST_F(PluginFileTest, AMissingPluginsFolderIsCreated) {
  ASSERT_TRUE(run(manager().add(true, installation("A"))));
  EXPECT_EQ(pluginIn("A"), kPluginBytes);
}

TEST_F(PluginFileTest, APresentPluginIsNeverOverwritten) {
  const PhotoshopItem a = formatted("A", true);
  writeFile(diskPath("A/Plug-ins/Lumetra.8li"), "the user's own copy");
  makeCurrent(manager(), a);
  run(manager().check8li());
  manager().cover8il();
  EXPECT_EQ(pluginIn("A"), "the user's own copy");
}

TEST_F(PluginFileTest, CopyFailuresIntoAnExistingFolderAreShownOrRaised) {
  QFile::remove(diskPath("env/Lumetra.8li"));
  makeCurrent(manager(), formatted("A", true));
  const QString expected = QStringLiteral("Cannot copy file to '%1', path = '%2'")
                               .arg(winPath("A") + "\\Plug-ins\\Lumetra.8li", winPath("env") + "/Lumetra.8li");

  EXPECT_NO_THROW(run(manager().check8li()));
  EXPECT_TRUE(toastText().startsWith(expected)) << toastText().toStdString();

  overlay->toast()->dismiss();
  try {
    manager().cover8il();
    ADD_FAILURE() << "cover8il copied nothing and said nothing";
  } catch (const PluginCopyError& e) {
    EXPECT_TRUE(e.text().startsWith(expected));
  }
  EXPECT_TRUE(toastText().isEmpty());

  // Adding goes on and writes its list.
  EXPECT_TRUE(run(manager().add(false, installation("B"))));
  EXPECT_EQ(names(readSettings()), "B,A @1 A");
}

TEST_F(PluginFileTest, AFolderThatCannotBeMadeIsRaisedButAddStillSaves) {
  PhotoshopItem gone = formatted("Gone");
  QDir(diskPath("Gone")).removeRecursively();
  makeCurrent(manager(), gone);
  EXPECT_THROW(run(manager().check8li()), PluginCopyError);
  EXPECT_THROW(manager().cover8il(), PluginCopyError);

  QFile::remove(settingsFile());
  EXPECT_TRUE(run(manager().add(true, gone)));
  EXPECT_EQ(names(readSettings()), "Gone @0 Gone");
  EXPECT_TRUE(loggedContaining("Creation failed, path = '" + winPath("Gone") + "\\Plug-ins'"));
}

TEST_F(PluginFileTest, OnlyWindowsInstallsThePlugin) {
  for (OsKind os : {OsKind::mac, OsKind::linux}) {
    manager().setOs(os);
    makeCurrent(manager(), formatted("A"));
    run(manager().check8li());
    manager().cover8il();
    EXPECT_FALSE(QFile::exists(diskPath("A/Plug-ins")));
  }
}

using PluginCheckerTest = PhotoshopTest;

TEST_F(PluginCheckerTest, AnswersWhetherTheCurrentInstallationHasThePlugin) {
  writeFile(diskPath("not-a-folder"), "x");
  const struct {
    const char* what;
    OsKind os;
    std::function<std::optional<PhotoshopItem>()> current;
    bool expected;
    bool pluginsFolderAfter;
  } cases[] = {
      {"no list", OsKind::windows, [] { return std::nullopt; }, false, false},
      {"not Windows", OsKind::mac, [&] { return formatted("A"); }, true, false},
      {"no Plug-ins folder: made, still without the plug-in", OsKind::windows, [&] { return formatted("B"); }, false,
       true},
      {"a Plug-ins folder without the plug-in", OsKind::windows, [&] { return formatted("C", true); }, false, true},
      {"the plug-in present", OsKind::windows,
       [&] {
         const PhotoshopItem d = formatted("D", true);
         writeFile(diskPath("D/Plug-ins/Lumetra.8li"), "x");
         return d;
       },
       true, true},
      {"a Plug-ins folder that cannot be made", OsKind::windows,
       [&] {
         return PhotoshopItem{winPath("not-a-folder/x.exe"), "N", winPath("not-a-folder"), "x.exe"};
       },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(settingsFile());
    manager().setOs(c.os);
    const std::optional<PhotoshopItem> current = c.current();
    if (current) writeSettings(PhotoshopSettingConfig{QList<PhotoshopItem>{*current}, current->name, 0});
    EXPECT_EQ(run(PluginChecker::checkPlugFileExist()), c.expected);
    if (current) {
      EXPECT_EQ(
          QFileInfo(PluginFile(winPath("env"), current->dir, OsKind::windows).pluginsDir().replace('\\', '/')).isDir(),
          c.pluginsFolderAfter);
    }
  }
  EXPECT_TRUE(logged("检测PS插件：该 PS 路径下无 Plug-ins 目录，拷贝插件失败！"));
  EXPECT_TRUE(pluginIn("B").isEmpty());  // the check never copies
}

}  // namespace
