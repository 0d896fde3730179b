#pragma once

#include <functional>

#include <QString>

namespace platform_wrapper {

// What to do with the native side's answer to one of our calls.
struct BridgeCallback {
  std::function<void(const QString& answer)> callback;
};

}  // namespace platform_wrapper
