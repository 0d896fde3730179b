/*
 * When the key goes first, clears the navigator's pointer back to it.
 */
#include "foundation/router_wrapper/navigator_key.h"

#include "foundation/router_wrapper/navigator.h"

namespace router_wrapper {

NavigatorKey::~NavigatorKey() {
  if (navigator_) navigator_->key_ = nullptr;
}

}  // namespace router_wrapper
