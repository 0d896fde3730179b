#pragma once

#include <QString>

#include "foundation/base/json.h"

namespace router_wrapper {

// Name and arguments of the route that opened a page. A tool window's launch arguments travel here too.
struct RouteSettings {
  QString name;
  Json arguments;  // null when the route was opened without arguments
};

}  // namespace router_wrapper
