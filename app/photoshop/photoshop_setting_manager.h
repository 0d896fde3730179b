#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/manager/shared_json_store.h"
#include "app/photoshop/photoshop_config.h"
#include "app/plateform_adapter/os_kind.h"

namespace photoshop {

// The window's list of Photoshop installations ("photoshop_setting_config.json" in the user folder),
// the detection of a default installation, the plug-in file and the start of Photoshop.
//
// Several windows hold the list at once. Every change is applied under the file's lock to the list
// as the file holds it at that moment (this window's list while there is no file yet), so a window
// never writes back another's older list.
class PhotoshopSettingManager : public SharedJsonStore {
 public:
  static constexpr const char* kFileName = "photoshop_setting_config.json";
  static constexpr const char* kKnownInstallationsFile = "ps.json";
  static constexpr const char* kMacAsset = "assets/env/mac_ps.json";

  PhotoshopSettingManager();

  // The window's manager; nothing is read at its first use.
  static PhotoshopSettingManager& instance();

  PhotoshopSettingConfig config;

  // The system whose paths and branches apply, and the environment-assets folder that holds
  // "ps.json" and the plug-in file; the running system's by default.
  OsKind os() const { return os_; }
  void setOs(OsKind os) { os_ = os; }
  const QString& envAssetsPath() const { return envAssetsPath_; }
  void setEnvAssetsPath(QString path) { envAssetsPath_ = std::move(path); }

  // The user's file when there is one (an empty one, or one that cannot be read, leaves the list as
  // it was), else the known installations of the system. Never writes.
  QCoro::Task<void> initConfig();
  // At the main window's start: starts the current installation when a list exists.
  QCoro::Task<bool> checkDefaultPhotoshop();

  // Each change answers whether the file was written.
  QCoro::Task<bool> add(bool isDefault, PhotoshopItem item);
  QCoro::Task<bool> delete_(int index, PhotoshopItem item);
  // Replaces the entry with `original`'s path and name (the item's own when no original is given:
  // the entry edited in place) by `item`. A copy-plug-in failure is raised and nothing is written.
  QCoro::Task<bool> modify(PhotoshopItem item, std::optional<PhotoshopItem> original = std::nullopt);
  QCoro::Task<bool> changeCurrentUse(QString name, int index);

  // Reads the file again and answers its current installation; none on any failure.
  QCoro::Task<std::optional<PhotoshopItem>> getCurrent();

  bool checkPsExist(const QString& path) const;
  // "" for an absent or empty list; none when no entry has that name.
  std::optional<QString> getPathByName(const QString& name) const;
  bool isEmptyConfig() const { return config.isEmpty(); }

  // Fills exec, dir and (when empty) name from the path, in place; none for an empty path.
  std::optional<PhotoshopItem> formatPSConfig(PhotoshopItem& item) const;

  // Copies the plug-in file into the current installation when it is missing there (Windows only).
  // check8li shows a copy failure into an existing Plug-ins folder as a toast; cover8il raises it.
  // Both raise a failure to create the folder.
  QCoro::Task<void> check8li();
  void cover8il();

  // In builds that start Photoshop themselves: the plug-in into the installation about to be
  // started, then that installation.
  QCoro::Task<void> runPhotoShop(PhotoshopSettingConfig list);

  Json toJson() const override { return config.toJson(); }
  void init() override { config = PhotoshopSettingConfig(); }
  void parseJson(const Json& json) override { config = PhotoshopSettingConfig::fromJson(json); }

 private:
  enum class UserFile { missing, empty, loaded, unreadable };
  enum class CopyFailure { toast, raise };
  // Change of the list; answers whether there is anything to write.
  using Change = std::function<bool(PhotoshopSettingConfig&)>;

  QCoro::Task<UserFile> readUserFile();
  std::optional<PhotoshopSettingConfig> readKnownInstallations() const;
  std::optional<PhotoshopSettingConfig> readMacInstallations() const;
  QCoro::Task<bool> commit(Change change, std::function<void()> beforeSave = {});
  void installPlugin(const PhotoshopSettingConfig& list, CopyFailure onCopyFailure);
  std::optional<PhotoshopItem> currentOf(const PhotoshopSettingConfig& list) const;

  OsKind os_;
  QString envAssetsPath_;
};

}  // namespace photoshop
