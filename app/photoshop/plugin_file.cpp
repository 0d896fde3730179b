#include "app/photoshop/plugin_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/photoshop/ps_path.h"

namespace photoshop {

PluginFile::PluginFile(QString envAssetsPath, QString installDir, OsKind os)
    : envAssetsPath_(std::move(envAssetsPath)), installDir_(std::move(installDir)), os_(os) {}

QString PluginFile::source() const { return envAssetsPath_ + QStringLiteral("/") + QLatin1String(kFileName); }

QString PluginFile::pluginsDir() const { return PsPath::join(installDir_, QLatin1String(kPluginsFolder), os_); }

QString PluginFile::target() const { return PsPath::join(pluginsDir(), QLatin1String(kFileName), os_); }

bool PluginFile::pluginsDirExists() const { return QFileInfo(PsPath::onDisk(pluginsDir(), os_)).isDir(); }

bool PluginFile::targetExists() const { return QFileInfo::exists(PsPath::onDisk(target(), os_)); }

void PluginFile::createPluginsDir() const {
  if (!QDir().mkdir(PsPath::onDisk(pluginsDir(), os_))) {
    throw PluginCopyError(QStringLiteral("Creation failed, path = '%1'").arg(pluginsDir()));
  }
}

bool PluginFile::createPluginsDirWithParents() const {
  const QString folder = PsPath::onDisk(pluginsDir(), os_);
  return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

void PluginFile::copy() const {
  QFile file(PsPath::onDisk(source(), os_));
  // QFile::copy writes a temporary file beside the target and renames it, so a failed copy never
  // leaves a half plug-in that would then count as installed.
  if (!file.copy(PsPath::onDisk(target(), os_))) {
    throw PluginCopyError(
        QStringLiteral("Cannot copy file to '%1', path = '%2' (%3)").arg(target(), source(), file.errorString()));
  }
}

}  // namespace photoshop
