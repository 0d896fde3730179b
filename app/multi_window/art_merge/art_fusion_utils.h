#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "app/entity/mix_style.h"

namespace art_merge {

// Where the engine and the screens find a style picture.
class ArtFusionUtils {
 public:
  // The user's own pick is its file; an "http" address is kept as it is; any other name lies under
  // the style-image base. "" refuses a server name that could point outside the style folder.
  static QString FormateImgUrl(const QString& img, std::optional<std::int64_t> resVersion, bool isLocalPick = false);
  static QString FormateImgUrl(const PicItem& item);
};

}  // namespace art_merge
