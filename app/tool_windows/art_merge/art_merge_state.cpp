#include "app/tool_windows/art_merge/art_merge_state.h"

#include "foundation/base/json.h"

namespace art_merge {

PicItem ArtMergeState::newStyleItem() {
  PicItem item;
  item.img = QString();
  item.res_version = 0;
  item.id = 0;
  return item;
}

void ArtMergeState::readArguments(const Json& arguments) {
  // The opener always sends a map; anything else leaves the defaults, and a generation without a
  // selection size is refused later rather than here.
  if (!arguments.is_object()) return;
  params = Params::fromJson(arguments.value("params", Json()));
  psConfig = PSConfig::fromJson(arguments.value("psConfig", Json()));
  oriImg = safe_convert::asString(arguments, "img");
}

}  // namespace art_merge
