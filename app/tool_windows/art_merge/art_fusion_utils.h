#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "app/entity/mix_style.h"

namespace art_merge {

// Where the engine and the screens find a style picture.
class ArtFusionUtils {
 public:
  // The user's own pick is its file; anything else is a server style, addressed as
  // ArtStyleManager::stylePictureUrl does ("" for an address off the style host or a name that could
  // point outside the style folder).
  static QString FormateImgUrl(const QString& img, std::optional<std::int64_t> resVersion, bool isLocalPick = false);
  static QString FormateImgUrl(const PicItem& item);
};

}  // namespace art_merge
