#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

namespace router_wrapper {

// Builds a route's page; the route takes ownership of what it returns.
using RoutePageBuilder = std::function<QWidget*(const RouteSettings&)>;

// One entry of a window's route table.
struct RoutePage {
  QString name;
  RoutePageBuilder builder;
};

}  // namespace router_wrapper
