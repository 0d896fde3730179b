#pragma once

#include <QSizeF>

#include "app/entity/ps/ps_config.h"

namespace crop_image {

// An editor area whose canvas area is 800 x 500 UI units at one design unit per UI unit.
inline const QSizeF kEditorArea(867, 567);

inline PSConfig configOfSize(double width, double height) {
  PSConfig config;
  config.size = {width, height};
  return config;
}

}  // namespace crop_image
