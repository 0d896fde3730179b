/*
 * Moves the build settings' event host and JSX host to loopback on freshly found free ports, then
 * runs the app's own main start-up inside a new scope for window 0, waiting at most kWaitMs for it
 * to finish.
 */
#include "tests/app/entry_page/main_window_start.h"

#include "app/entry_page/app_startup.h"
#include "app/global/build_config.h"
#include "foundation/base/async.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace entry_page_test {

std::unique_ptr<base::WindowScope> startMainWindowOnLoopback() {
  BuildConfig& config = BuildConfig::mutableForTests();
  config.psEventHost = grpc_test::kLoopback;
  config.psEventPort = grpc_test::freePort();
  config.jsxHost = grpc_test::kLoopback;
  config.jsxPort = grpc_test::freePort();
  auto main = std::make_unique<base::WindowScope>(0);
  base::runToCompletion(app_startup::initApp(), grpc_test::kWaitMs);
  return main;
}

}  // namespace entry_page_test
