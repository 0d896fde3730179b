#pragma once

#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

namespace l10n {

// A shipped asset is missing or malformed. Assets are compiled in, so this is a defect of the
// build, not of the user's data: lookups raise it rather than paper over it.
class AssetError : public std::runtime_error {
 public:
  explicit AssetError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Asset paths are the logical "assets/..." names; the files behind them are the Qt resources
// ":/assets/...", unless a window points its asset root at a folder on disk (tests, asset tools).
class AssetX {
 public:
  // "assets/json/" + name.
  static QString jsonPath(const QString& name);
  // "assets/image/" + name, or "assets/image/" + lang + "/" + name with a language folder.
  static QString imagePath(const QString& name, const std::optional<QString>& lang = std::nullopt);

  // The file behind an asset path, for QFile, QPixmap, QIcon and friends.
  static QString location(const QString& assetPath);
  static QByteArray read(const QString& assetPath);
  // The asset decoded as JSON; raises AssetError when it is missing or not JSON.
  static Json readJson(const QString& assetPath);

  // The current window's asset root: ":/" by default, or a folder that holds an "assets" tree.
  static QString root();
  static void setRoot(const QString& root);
};

}  // namespace l10n

using l10n::AssetX;
