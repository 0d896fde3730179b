#pragma once

#include <memory>

#include "foundation/base/window_scope.h"

namespace entry_page_test {

// The main window started by the product's own start-up in a scope of its own, with its event server
// and the JSX port moved to free loopback ports in the build settings (the caller puts them back).
std::unique_ptr<base::WindowScope> startMainWindowOnLoopback();

}  // namespace entry_page_test
