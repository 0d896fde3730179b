#include "app/tool_windows/art_merge/art_fusion_utils.h"

#include "app/manager/art_style_manager.h"

namespace art_merge {

QString ArtFusionUtils::FormateImgUrl(const QString& img, std::optional<std::int64_t> resVersion, bool isLocalPick) {
  // Only the custom tile marks a pick as local: a name from the service that looks like a drive
  // path is still a name under the base, and is refused there.
  if (isLocalPick) return img;
  return ArtStyleManager::stylePictureUrl(img, resVersion);
}

QString ArtFusionUtils::FormateImgUrl(const PicItem& item) {
  return FormateImgUrl(item.img.value_or(QString()), item.res_version, item.isLocalPick);
}

}  // namespace art_merge
