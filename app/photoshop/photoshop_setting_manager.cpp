#include "app/photoshop/photoshop_setting_manager.h"

#include <exception>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "app/manager/usr_path.h"
#include "app/photoshop/cmd_utils.h"
#include "app/photoshop/plugin_file.h"
#include "app/photoshop/ps_path.h"
#include "app/utils/file_picker_utils.h"
#include "app/utils/toast_notice.h"
#include "app/utils/utils.h"
#include "foundation/base/async.h"
#include "foundation/base/json_limits.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"

namespace photoshop {
namespace {
constexpr double kSavedToastFontSize = 12;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

std::optional<Json> parseObject(const QByteArray& bytes) {
  Json json = base::parseJsonOrDiscarded(bytes);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}
}  // namespace

PhotoshopSettingManager::PhotoshopSettingManager() : os_(currentOs()), envAssetsPath_(Utils::getLocalEnvAssetsPath()) {
  setPath(usrPath() + QStringLiteral("/") + QLatin1String(kFileName));
  // The file picker refuses an installation this window's list already holds.
  FilePickerUtils::setPsExistCheck([](const QString& path) { return instance().checkPsExist(path); });
}

PhotoshopSettingManager& PhotoshopSettingManager::instance() {
  return base::WindowScope::current().slot<PhotoshopSettingManager>();
}

QCoro::Task<PhotoshopSettingManager::UserFile> PhotoshopSettingManager::readUserFile() {
  if (!QFileInfo::exists(path())) co_return UserFile::missing;
  FileRead read = readFile();
  if (read.status == ReadStatus::ok) {
    try {
      config = PhotoshopSettingConfig::fromJson(read.json);
      co_return UserFile::loaded;
    } catch (const std::exception&) {
      read.status = ReadStatus::damaged;
    }
  }
  if (read.status == ReadStatus::missing) co_return UserFile::empty;
  // Moved aside, the list starts again as if there were none; left in place, it is never replaced.
  const bool repaired = co_await repairDamagedFile();
  if (!repaired) co_return UserFile::unreadable;
  const UserFile reread = co_await readUserFile();
  co_return reread;
}

std::optional<PhotoshopSettingConfig> PhotoshopSettingManager::readKnownInstallations() const {
  if (envAssetsPath_.isEmpty()) return std::nullopt;
  const QString file = os_ == OsKind::windows
                           ? PsPath::join(envAssetsPath_, QLatin1String(kKnownInstallationsFile), os_)
                           : QDir(envAssetsPath_).filePath(QLatin1String(kKnownInstallationsFile));
  QFile in(PsPath::onDisk(file, os_));
  if (!in.open(QIODevice::ReadOnly)) {
    LogX::w(QStringLiteral("ps.json 无法读取：") + file + QStringLiteral(" | ") + in.errorString());
    return std::nullopt;
  }
  const std::optional<Json> json = parseObject(in.readAll());
  try {
    if (json) return PhotoshopSettingConfig::fromJson(*json);
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("ps.json 格式错误：") + errorText(e));
    return std::nullopt;
  }
  LogX::e(QStringLiteral("ps.json 不是 JSON 对象：") + file);
  return std::nullopt;
}

std::optional<PhotoshopSettingConfig> PhotoshopSettingManager::readMacInstallations() const {
  QString content;
  try {
    content = QString::fromUtf8(AssetX::read(QLatin1String(kMacAsset)));
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("mac_ps.json 无法读取：") + errorText(e));
    return std::nullopt;
  }
  LogX::d(QStringLiteral("----读取mac_pc.json content=") + content);
  if (content.isEmpty()) return std::nullopt;
  content.remove(u'\n');
  // The list ends with a separator.
  content.chop(1);
  PhotoshopSettingConfig list;
  list.photoshops.emplace();
  for (const QString& part : content.split(u'|')) {
    PhotoshopItem item;
    item.path = part;
    item.exec = PsPath::lastPart(part, OsKind::mac);
    item.name = PsPath::beforeFirstDot(item.exec);
    item.dir = PsPath::beforeFirstDot(part);
    list.photoshops->append(item);
  }
  // The first entry is current, by position and by name alike.
  list.current_index = 0;
  list.current_name = list.photoshops->isEmpty() ? QString() : list.photoshops->first().name;
  return list;
}

QCoro::Task<void> PhotoshopSettingManager::initConfig() {
  LogX::d(QStringLiteral("---initConfig---envPath = ") + envAssetsPath_);
  const UserFile found = co_await readUserFile();
  if (found != UserFile::missing) co_return;
  std::optional<PhotoshopSettingConfig> known;
  if (os_ == OsKind::windows) known = readKnownInstallations();
  if (os_ == OsKind::mac) known = readMacInstallations();
  if (known) config = *known;
}

QCoro::Task<bool> PhotoshopSettingManager::checkDefaultPhotoshop() {
  const UserFile read = co_await readUserFile();
  switch (read) {
    case UserFile::loaded:
    case UserFile::empty:
      if (!config.isEmpty()) {
        co_await runPhotoShop(config);
        co_return true;
      }
      break;
    case UserFile::missing: {
      const std::optional<PhotoshopSettingConfig> known = readKnownInstallations();
      if (known && !known->isEmpty()) {
        co_await runPhotoShop(*known);
        co_return true;
      }
      break;
    }
    case UserFile::unreadable:
      break;
  }
  LogX::d(QStringLiteral("弹出ps空 配置弹窗"));
  co_return false;
}

QCoro::Task<void> PhotoshopSettingManager::runPhotoShop(PhotoshopSettingConfig list) {
  if (!BuildConfig::get().autoStartPs()) co_return;
  // The plug-in goes into the installation that is started, which need not be this window's list.
  try {
    installPlugin(list, CopyFailure::toast);
  } catch (const std::exception& e) {
    // Photoshop still starts; the generation screen reports the missing plug-in later.
    LogX::e(QStringLiteral("PS 插件安装失败：") + errorText(e));
  }
  const std::optional<PhotoshopItem> current = currentOf(list);
  if (current) CmdUtils::startPS(current->path, os_);
}

std::optional<PhotoshopItem> PhotoshopSettingManager::formatPSConfig(PhotoshopItem& item) const {
  if (item.path.isEmpty()) return std::nullopt;
  switch (os_) {
    case OsKind::windows:
      item.path = PsPath::normalized(item.path, os_);
      item.exec = PsPath::lastPart(item.path, os_);
      item.dir = PsPath::parent(item.path, os_);
      if (item.name.isEmpty()) item.name = PsPath::lastPart(item.dir, os_);
      break;
    case OsKind::mac:
      item.exec = PsPath::lastPart(item.path, os_);
      if (item.name.isEmpty()) item.name = PsPath::beforeFirstDot(item.exec);
      item.dir = PsPath::beforeFirstDot(item.path);
      break;
    default:
      break;
  }
  return item;
}

QCoro::Task<bool> PhotoshopSettingManager::add(bool isDefault, PhotoshopItem item) {
  formatPSConfig(item);
  Change change = [item, isDefault](PhotoshopSettingConfig& list) {
    if (!list.photoshops) list.photoshops.emplace();
    int position = list.indexOfPath(item.path);
    if (position >= 0) {
      (*list.photoshops)[position] = item;
      // The current entry keeps its name in step with its content.
      if (position == list.current_index) list.current_name = item.name;
    } else {
      const bool hadEntries = !list.photoshops->isEmpty();
      list.photoshops->prepend(item);
      position = 0;
      if (hadEntries && !isDefault) ++list.current_index;
    }
    if (isDefault) list.current_index = position;
    if (isDefault || list.photoshops->size() == 1) list.current_name = item.name;
    return true;
  };
  std::function<void()> installLogged = [this] {
    try {
      installPlugin(config, CopyFailure::toast);
    } catch (const std::exception& e) {
      LogX::d(errorText(e));
    }
  };
  const bool written = co_await commit(change, installLogged);
  event_wrapper::sendEvent(RefreshEvent{});
  co_return written;
}

QCoro::Task<bool> PhotoshopSettingManager::delete_(int index, PhotoshopItem item) {
  Change change = [index, item](PhotoshopSettingConfig& list) {
    if (!list.photoshops) return false;
    QList<PhotoshopItem>& entries = *list.photoshops;
    // The index is a position in this window's copy; the file may have moved the entry since.
    int position = -1;
    if (index >= 0 && index < entries.size() && entries[index].path == item.path) {
      position = index;
    } else {
      for (int i = 0; i < entries.size() && position < 0; ++i) {
        if (entries[i].path == item.path && entries[i].name == item.name) position = i;
      }
    }
    if (position < 0) {
      LogX::w(QStringLiteral("要删除的 PS 不在列表中：") + item.path);
      return false;
    }
    if (position == list.current_index) {
      entries.removeAt(position);
      list.current_index = 0;
      list.current_name = entries.isEmpty() ? QString() : entries.first().name;
      return true;
    }
    const std::optional<PhotoshopItem> current = list.current();
    entries.removeAt(position);
    if (!current) return true;
    for (int i = 0; i < entries.size(); ++i) {
      if (entries[i].path == current->path && entries[i].name == list.current_name) list.current_index = i;
    }
    return true;
  };
  co_return co_await commit(change);
}

QCoro::Task<bool> PhotoshopSettingManager::modify(PhotoshopItem item, std::optional<PhotoshopItem> original) {
  if (config.isEmpty()) co_return false;
  const PhotoshopItem match = original.value_or(item);
  Change change = [item, match](PhotoshopSettingConfig& list) {
    if (list.isEmpty()) return false;
    for (int i = 0; i < list.photoshops->size(); ++i) {
      PhotoshopItem& entry = (*list.photoshops)[i];
      if (entry.path != match.path || entry.name != match.name) continue;
      entry = item;
      // A renamed current entry stays the one the open-Photoshop dialog preselects.
      if (i == list.current_index) list.current_name = item.name;
      return true;
    }
    return false;
  };
  std::function<void()> install = [this] { cover8il(); };
  const bool written = co_await commit(change, install);
  if (written) ToastNotice::of().showCenterToast(I18N::text(l10n::LangKey::save_pic_succ), kSavedToastFontSize);
  co_return written;
}

QCoro::Task<bool> PhotoshopSettingManager::changeCurrentUse(QString name, int index) {
  Change change = [name, index](PhotoshopSettingConfig& list) {
    list.current_index = index;
    list.current_name = name;
    return true;
  };
  co_return co_await commit(change);
}

QCoro::Task<std::optional<PhotoshopItem>> PhotoshopSettingManager::getCurrent() {
  try {
    co_await loadFromFile(true);
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("photoshop_setting_config.json 无法读取：") + errorText(e));
    co_return std::nullopt;
  }
  if (config.isEmpty()) co_return std::nullopt;
  co_return currentOf(config);
}

bool PhotoshopSettingManager::checkPsExist(const QString& path) const {
  return !config.isEmpty() && config.indexOfPath(PsPath::normalized(path, os_)) >= 0;
}

std::optional<QString> PhotoshopSettingManager::getPathByName(const QString& name) const {
  if (config.isEmpty()) return QString();
  for (const PhotoshopItem& entry : *config.photoshops) {
    if (entry.name == name) return entry.path;
  }
  return std::nullopt;
}

QCoro::Task<void> PhotoshopSettingManager::check8li() {
  installPlugin(config, CopyFailure::toast);
  co_return;
}

void PhotoshopSettingManager::cover8il() { installPlugin(config, CopyFailure::raise); }

void PhotoshopSettingManager::installPlugin(const PhotoshopSettingConfig& list, CopyFailure onCopyFailure) {
  if (os_ != OsKind::windows) return;
  const std::optional<PhotoshopItem> current = currentOf(list);
  if (!current) return;
  const PluginFile plugin(envAssetsPath_, current->dir, os_);
  if (!plugin.pluginsDirExists()) {
    plugin.createPluginsDir();
    plugin.copy();
    LogX::d(QStringLiteral("文件复制成功"));
    return;
  }
  if (plugin.targetExists()) return;
  if (onCopyFailure == CopyFailure::raise) {
    plugin.copy();
    return;
  }
  try {
    plugin.copy();
    LogX::d(QStringLiteral("文件复制成功"));
  } catch (const PluginCopyError& e) {
    ToastNotice::of().showToast(e.text());
  }
}

std::optional<PhotoshopItem> PhotoshopSettingManager::currentOf(const PhotoshopSettingConfig& list) const {
  std::optional<PhotoshopItem> current = list.current();
  if (!current && !list.isEmpty()) {
    LogX::w(QStringLiteral("current_index %1 不在 PS 列表内（%2 项），视为没有当前 PS")
                .arg(list.current_index)
                .arg(list.photoshops->size()));
  }
  return current;
}

QCoro::Task<bool> PhotoshopSettingManager::commit(Change change, std::function<void()> beforeSave) {
  const QString folder = QFileInfo(path()).absolutePath();
  QLockFile lock(path() + QStringLiteral(".lock"));
  bool locked = QDir().mkpath(folder);
  if (locked) locked = co_await base::lockWithin(lock, lockTimeoutMs());
  if (!locked) {
    LogX::e(QStringLiteral("文件写入失败：") + path() +
            QStringLiteral(" | e = the file stayed locked or has no folder"));
    // The list shows what is saved: an installation that is not saved must not look added.
    co_return false;
  }
  FileRead now = readFile();
  if (now.status == ReadStatus::ok) {
    try {
      config = PhotoshopSettingConfig::fromJson(now.json);
    } catch (const std::exception& e) {
      now = FileRead{ReadStatus::damaged, Json(), errorText(e)};
    }
  }
  // A damaged list is moved aside and then counts as none; one that cannot be moved stays as it is.
  if (now.status == ReadStatus::damaged && !moveDamagedFileAside(now.error)) {
    LogX::e(QStringLiteral("文件写入失败：") + path() + QStringLiteral(" | e = ") + now.error +
            QStringLiteral("; it is kept as it is"));
    co_return false;
  }
  // With no file (or a damaged one moved aside), this window's list (perhaps the known
  // installations) is what gets written.
  if (!change(config)) co_return false;
  if (beforeSave) beforeSave();
  // The file just read fine, whatever an earlier load met.
  forgetFailedLoad();
  co_return co_await saveToFile();
}

}  // namespace photoshop
