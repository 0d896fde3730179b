#pragma once

#include <QString>

#include "foundation/base/json.h"

namespace l10n {

// Which per-system variant of a picture this device takes: iOS has its own, every other system
// shares one.
enum class ImgSystem { ios, other };

ImgSystem runningImgSystem();

// One entry of the image table: which file stands behind an image key.
struct ImgRecord {
  QString name;
  QString ext;
  int lang = 0;
  int platform = 0;
  int env = 0;

  // Strict: all five fields with their types, else AssetError.
  static ImgRecord fromJson(const Json& json);
  Json toJson() const;

  bool isPerLang() const { return lang == 1; }
  // The file under the image folder (or its language folder): variants live in "platforms/".
  QString file(ImgSystem system) const;
};

}  // namespace l10n
