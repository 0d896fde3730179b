#include "tests/app/photoshop/photoshop_fixture.h"

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/manager/usr_path.h"
#include "app/widgets/ui_services/toast_view.h"

using namespace photoshop;

void PhotoshopTest::SetUp() {
  OverlayFixture::SetUp();
  ASSERT_TRUE(tmp_.isValid());
  QDir(usrPath()).removeRecursively();
  QDir().mkpath(diskPath("env"));
  writeFile(diskPath("env/Lumetra.8li"), kPluginBytes);
  run(I18N::LoadLangCfg());
  manager().setOs(OsKind::windows);
  manager().setEnvAssetsPath(winPath("env"));
  CmdUtils::setStarter([this](const QString& program, const QStringList& arguments) {
    starts.append({program, arguments});
    return true;
  });
  BuildConfig::mutableForTests().isReleaseMode = true;
}

void PhotoshopTest::TearDown() {
  BuildConfig::mutableForTests().isReleaseMode = false;
  OverlayFixture::TearDown();
}

PhotoshopItem PhotoshopTest::installation(const QString& folder, bool withPluginsFolder) {
  QDir().mkpath(diskPath(folder));
  writeFile(diskPath(folder + "/Photoshop.exe"), "exe");
  if (withPluginsFolder) QDir().mkpath(diskPath(folder + "/Plug-ins"));
  PhotoshopItem item;
  item.path = winPath(folder + "/Photoshop.exe");
  return item;
}

PhotoshopItem PhotoshopTest::formatted(const QString& folder, bool withPluginsFolder) {
  PhotoshopItem item = installation(folder, withPluginsFolder);
  item.exec = "Photoshop.exe";
  item.dir = winPath(folder);
  item.name = folder;
  return item;
}

QString PhotoshopTest::winPath(const QString& relative) const { return QString(diskPath(relative)).replace('/', '\\'); }

QByteArray PhotoshopTest::pluginIn(const QString& folder) const {
  QFile f(diskPath(folder + "/Plug-ins/Lumetra.8li"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString PhotoshopTest::settingsFile() { return usrPath() + "/photoshop_setting_config.json"; }

void PhotoshopTest::writeSettings(const QByteArray& bytes) {
  QDir().mkpath(usrPath());
  writeFile(settingsFile(), bytes);
}

void PhotoshopTest::writeSettings(const PhotoshopSettingConfig& config) {
  writeSettings(QByteArray::fromStdString(config.toJson().dump()));
}

QByteArray PhotoshopTest::readSettingsBytes() {
  QFile f(settingsFile());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

PhotoshopSettingConfig PhotoshopTest::readSettings() {
  return PhotoshopSettingConfig::fromJson(Json::parse(readSettingsBytes().toStdString()));
}

void PhotoshopTest::writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

bool PhotoshopTest::loggedContaining(const QString& part) const {
  for (const QString& line : logLines())
    if (line.contains(part)) return true;
  return false;
}

QString PhotoshopTest::toastText() const {
  return overlay->toast()->isVisible() ? overlay->toast()->text() : QString();
}

QString names(const PhotoshopSettingConfig& config) {
  QStringList out;
  for (const PhotoshopItem& item : config.photoshops.value_or(QList<PhotoshopItem>())) out << item.name;
  return out.join(',') + QStringLiteral(" @%1 %2").arg(config.current_index).arg(config.current_name);
}
