#pragma once

#include <optional>
#include <string_view>

#include <QList>
#include <QString>

#include "foundation/base/json.h"

namespace photoshop {

// One Photoshop installation. On macOS `path` is the application bundle.
struct PhotoshopItem {
  QString path;
  QString name;
  QString dir;   // the installation folder; the plug-in goes into its "Plug-ins" folder
  QString exec;  // the executable's file name

  // Raises RecordReadError unless `json` is an object; the keys are read as texts.
  static PhotoshopItem fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const PhotoshopItem&) const = default;
};

// The persisted list of installations, newest first, and the current one.
struct PhotoshopSettingConfig {
  std::optional<QList<PhotoshopItem>> photoshops;
  QString current_name;
  int current_index = 0;

  // Raises RecordReadError when `json` is not an object, "photoshops" is neither absent, null nor a
  // list, or an entry is not an object.
  static PhotoshopSettingConfig fromJson(const Json& json);
  Json toJson() const;

  bool isEmpty() const { return !photoshops || photoshops->isEmpty(); }
  // The entry at current_index; none when the list is absent or the index lies outside it (a hand
  // edit or another window's shorter list can leave it there).
  std::optional<PhotoshopItem> current() const;
  // The position of the first entry with that path, -1 when none.
  int indexOfPath(const QString& path) const;

  bool operator==(const PhotoshopSettingConfig&) const = default;
};

}  // namespace photoshop
