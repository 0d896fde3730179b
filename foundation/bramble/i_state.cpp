/*
 * Keeps a state's route settings and hands only non-null arguments to readArguments, a no-op by
 * default.
 */
#include "foundation/bramble/i_state.h"

namespace bramble {

void IState::init(const router_wrapper::RouteSettings& routeSettings) {
  settings = routeSettings;
  if (!routeSettings.arguments.is_null()) readArguments(routeSettings.arguments);
}

void IState::readArguments(const Json&) {}

}  // namespace bramble
