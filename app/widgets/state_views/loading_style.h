#pragma once

#include <optional>

#include <QColor>
#include <QString>

namespace widgets {

// Which empty view a list shows; the order is part of the design.
enum class ListViewScene { DEFAULT, CONN_LIST, PHOTOSHOP_LIST, MORE_STYLE };

// "ListViewScene." followed by the value's name.
QString listViewSceneText(ListViewScene scene);

// What a list's state views look like: the empty view's scene and the loading view's background
// (none: the state views' grey).
struct LoadingStyle {
  ListViewScene scene = ListViewScene::DEFAULT;
  std::optional<QColor> color;
};

}  // namespace widgets
