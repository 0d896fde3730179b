#include "foundation/marlinx/marlin_x.h"

#include "foundation/marlinx/marlinx_platform.h"

namespace marlinx {

QCoro::Task<std::optional<QString>> MarlinX::launchApplication(QString path) {
  // Held for the whole call: an implementation replaced meanwhile stays alive until it answers.
  auto platform = MarlinxPlatform::sharedInstance();
  co_return co_await platform->launchApplication(std::move(path));
}

}  // namespace marlinx
