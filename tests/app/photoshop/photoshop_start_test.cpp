#include <gtest/gtest.h>

#include <QFileInfo>

#include "app/global/build_config.h"
#include "app/l10n/asset_x.h"
#include "app/photoshop/cmd_utils.h"
#include "app/photoshop/plugin_checker.h"
#include "tests/app/photoshop/photoshop_fixture.h"

using namespace photoshop;

namespace {

using PhotoshopStartTest = PhotoshopTest;

PhotoshopSettingConfig twoOf(const PhotoshopItem& a, const PhotoshopItem& b, int current) {
  PhotoshopSettingConfig config;
  config.photoshops = QList<PhotoshopItem>{a, b};
  config.current_index = current;
  config.current_name = current == 0 ? a.name : b.name;
  return config;
}

TEST_F(PhotoshopStartTest, StartPSPerSystem) {
  const struct {
    OsKind os;
    QString path;
    QList<Start> expected;
  } cases[] = {
      {OsKind::windows,
       "C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe",
       {{"C:\\Program Files\\Adobe\\Adobe Photoshop 2024\\Photoshop.exe", {}}}},
      // Whatever the path holds stays one program name: nothing goes through a shell.
      {OsKind::windows, "C:\\PS\\a & calc.exe", {{"C:\\PS\\a & calc.exe", {}}}},
      {OsKind::mac,
       "/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app",
       {{"/usr/bin/open", {"-a", "Adobe Photoshop 2024.app"}}}},
      {OsKind::mac, "/Applications/$(reboot).app", {{"/usr/bin/open", {"-a", "$(reboot).app"}}}},
      {OsKind::linux, "/opt/photoshop", {}},
      {OsKind::windows, "", {}},
      {OsKind::mac, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    starts.clear();
    CmdUtils::startPS(c.path, c.os);
    EXPECT_EQ(starts, c.expected);
  }
  EXPECT_TRUE(logged("window 启动 PS : C:\\PS\\a & calc.exe"));
  EXPECT_TRUE(logged("mac 启动 PS : Adobe Photoshop 2024.app"));
}

TEST_F(PhotoshopStartTest, TheRealStartRunsTheProgramItselfWithoutAShell) {
  CmdUtils::setStarter({});
  // A program whose name a shell would split at "&" and ";": it only starts when run as it is.
  const QString program = diskPath("Adobe & Co; PS/Photo shop.sh");
  QDir().mkpath(QFileInfo(program).absolutePath());
  writeFile(program, QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(diskPath("marker")).toUtf8());
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  CmdUtils::startPS(program, OsKind::windows);
  EXPECT_TRUE(base::processEventsUntil([&] { return QFileInfo(diskPath("marker")).size() > 0; }, 30000));

  CmdUtils::startPS(diskPath("no such program"), OsKind::windows);
  EXPECT_TRUE(logged("PS 未能启动：" + diskPath("no such program")));
}

TEST_F(PhotoshopStartTest, AFailedStartIsLoggedAndNotRaised) {
  CmdUtils::setStarter([](const QString&, const QStringList&) -> bool { throw std::runtime_error("no such program"); });
  EXPECT_NO_THROW(CmdUtils::startPS("C:\\PS\\Photoshop.exe", OsKind::windows));
  EXPECT_TRUE(logged("CmdUtils startPS PS 启动异常：no such program"));
}

TEST_F(PhotoshopStartTest, TheUsersListStartsItsCurrentInstallationWithThePlugin) {
  writeSettings(twoOf(formatted("A", true), formatted("B", true), 1));
  EXPECT_TRUE(run(manager().checkDefaultPhotoshop()));
  EXPECT_EQ(starts, (QList<Start>{{formatted("B").path, {}}}));
  EXPECT_EQ(pluginIn("B"), kPluginBytes);
  EXPECT_TRUE(pluginIn("A").isEmpty());
  EXPECT_EQ(names(manager().config), "A,B @1 B");
}

TEST_F(PhotoshopStartTest, APluginThatCannotBeInstalledDoesNotKeepPhotoshopClosed) {
  const PhotoshopItem gone = formatted("Gone");
  QDir(diskPath("Gone")).removeRecursively();
  writeSettings(PhotoshopSettingConfig{QList<PhotoshopItem>{gone}, gone.name, 0});
  EXPECT_TRUE(run(manager().checkDefaultPhotoshop()));
  EXPECT_EQ(starts, (QList<Start>{{gone.path, {}}}));
  EXPECT_TRUE(loggedContaining("PS 插件安装失败：Creation failed"));
}

TEST_F(PhotoshopStartTest, WithoutAUserListTheKnownInstallationsAreStarted) {
  // ps.json names an installation this window has not loaded: the plug-in still goes into the one
  // that is started.
  writeFile(diskPath("env/ps.json"),
            QByteArray::fromStdString(twoOf(formatted("A"), formatted("B"), 1).toJson().dump()));
  EXPECT_TRUE(run(manager().checkDefaultPhotoshop()));
  EXPECT_EQ(starts, (QList<Start>{{formatted("B").path, {}}}));
  EXPECT_EQ(pluginIn("B"), kPluginBytes);  // its Plug-ins folder was made
  EXPECT_TRUE(manager().isEmptyConfig());
  EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(PhotoshopStartTest, NothingToStart) {
  const struct {
    const char* what;
    std::optional<QByteArray> settings;
    std::optional<QByteArray> psJson;
  } cases[] = {
      {"no file and no ps.json", std::nullopt, std::nullopt},
      {"no file and an empty ps.json list", std::nullopt, QByteArray(R"({"photoshops":[]})")},
      {"no file and a ps.json that is not a list", std::nullopt, QByteArray("[1,2]")},
      {"an empty user list", QByteArray(R"({"photoshops":[],"current_name":"","current_index":0})"),
       QByteArray::fromStdString(twoOf(formatted("A"), formatted("B"), 0).toJson().dump())},
      {"an empty user file", QByteArray(""),
       QByteArray::fromStdString(twoOf(formatted("A"), formatted("B"), 0).toJson().dump())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(settingsFile());
    QFile::remove(diskPath("env/ps.json"));
    if (c.settings) writeSettings(*c.settings);
    if (c.psJson) writeFile(diskPath("env/ps.json"), *c.psJson);
    manager().init();
    starts.clear();
    EXPECT_FALSE(run(manager().checkDefaultPhotoshop()));
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_TRUE(logged("弹出ps空 配置弹窗"));
  }
}

TEST_F(PhotoshopStartTest, BuildsThatDoNotStartPhotoshopLeaveItAlone) {
  BuildConfig::mutableForTests().isReleaseMode = false;
  writeSettings(twoOf(formatted("A", true), formatted("B", true), 0));
  EXPECT_TRUE(run(manager().checkDefaultPhotoshop()));
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_TRUE(pluginIn("A").isEmpty());
}

TEST_F(PhotoshopStartTest, InitConfigDetectsTheKnownInstallationsOfEachSystem) {
  // Windows: "ps.json" of the environment-assets folder.
  writeFile(diskPath("env/ps.json"),
            QByteArray::fromStdString(twoOf(formatted("A"), formatted("B"), 1).toJson().dump()));
  run(manager().initConfig());
  EXPECT_EQ(manager().config, twoOf(formatted("A"), formatted("B"), 1));
  EXPECT_TRUE(logged("---initConfig---envPath = " + winPath("env")));
  EXPECT_FALSE(QFile::exists(settingsFile()));  // never written

  // macOS: the bundled path list, its first entry current by position and by name.
  manager().init();
  manager().setOs(OsKind::mac);
  run(manager().initConfig());
  ASSERT_EQ(manager().config.photoshops.value_or(QList<PhotoshopItem>()).size(), 3);
  EXPECT_EQ(manager().config.photoshops->at(0),
            (PhotoshopItem{"/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app", "Adobe Photoshop 2024",
                           "/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024", "Adobe Photoshop 2024.app"}));
  EXPECT_EQ(manager().config.current_index, 0);
  EXPECT_EQ(manager().config.current_name, "Adobe Photoshop 2024");
  EXPECT_EQ(manager().config.current(), manager().config.photoshops->at(0));

  // Other systems know no installations.
  manager().init();
  manager().setOs(OsKind::linux);
  run(manager().initConfig());
  EXPECT_TRUE(manager().isEmptyConfig());
}

TEST_F(PhotoshopStartTest, MacPathListFormat) {
  QDir().mkpath(diskPath("root/assets/env"));
  AssetX::setRoot(diskPath("root") + "/");
  manager().setOs(OsKind::mac);
  const struct {
    QByteArray text;
    QStringList paths;
  } cases[] = {
      {"/Applications/P1.app|/Applications/P2.app|", {"/Applications/P1.app", "/Applications/P2.app"}},
      {"/Applications/P1.app|\n/Applications/P2.app|\n", {"/Applications/P1.app", "/Applications/P2.app"}},
      {"/Applications/Only.app|", {"/Applications/Only.app"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    writeFile(diskPath("root/assets/env/mac_ps.json"), c.text);
    manager().init();
    run(manager().initConfig());
    QStringList paths;
    for (const PhotoshopItem& item : manager().config.photoshops.value_or(QList<PhotoshopItem>())) paths << item.path;
    EXPECT_EQ(paths, c.paths);
  }
  EXPECT_TRUE(logged("----读取mac_pc.json content=/Applications/Only.app|"));

  // An empty list, or no asset at all, loads nothing.
  for (bool present : {true, false}) {
    writeFile(diskPath("root/assets/env/mac_ps.json"), "");
    if (!present) QFile::remove(diskPath("root/assets/env/mac_ps.json"));
    manager().init();
    run(manager().initConfig());
    EXPECT_TRUE(manager().isEmptyConfig()) << present;
  }
}

TEST_F(PhotoshopStartTest, TheShippedWindowsListIsUsable) {
  manager().setEnvAssetsPath(":/assets/env");
  run(manager().initConfig());
  ASSERT_FALSE(manager().isEmptyConfig());
  ASSERT_TRUE(manager().config.current().has_value());
  EXPECT_EQ(manager().config.current()->name, manager().config.current_name);
  for (PhotoshopItem item : *manager().config.photoshops) {
    SCOPED_TRACE(item.path.toStdString());
    PhotoshopItem derived{item.path, "", "", ""};
    manager().formatPSConfig(derived);
    EXPECT_EQ(derived, item);  // as if the user had picked it
  }
}

TEST_F(PhotoshopStartTest, AUserFileWinsOverTheKnownInstallations) {
  writeFile(diskPath("env/ps.json"),
            QByteArray::fromStdString(twoOf(formatted("A"), formatted("B"), 1).toJson().dump()));
  writeSettings(twoOf(formatted("C"), formatted("D"), 0));
  run(manager().initConfig());
  EXPECT_EQ(names(manager().config), "C,D @0 C");
  // An empty user file leaves what the window holds.
  writeSettings(QByteArray(""));
  run(manager().initConfig());
  EXPECT_EQ(names(manager().config), "C,D @0 C");
}

TEST_F(PhotoshopStartTest, TheFirstAddWritesTheKnownInstallationsWithIt) {
  writeFile(diskPath("env/ps.json"),
            QByteArray::fromStdString(twoOf(formatted("A"), formatted("B"), 0).toJson().dump()));
  run(manager().initConfig());
  ASSERT_TRUE(run(manager().add(false, installation("C"))));
  EXPECT_EQ(names(readSettings()), "C,A,B @1 A");
}

}  // namespace
