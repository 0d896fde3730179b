#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

namespace marlinx {

// The replaceable implementation behind MarlinX, one per window. Only a MarlinxPlatform subclass can be
// installed, which is the whole of the registration check a typed language needs.
class MarlinxPlatform {
 public:
  virtual ~MarlinxPlatform() = default;

  // The window's implementation; the method-channel one unless another was installed.
  static MarlinxPlatform& instance();
  static std::shared_ptr<MarlinxPlatform> sharedInstance();
  // Replaces the window's implementation; a null one is refused and leaves the current one.
  static void setInstance(std::shared_ptr<MarlinxPlatform> instance);

  // Starts an installed application by name; completes with the native side's text, or none.
  virtual QCoro::Task<std::optional<QString>> launchApplication(QString path) = 0;
};

}  // namespace marlinx
