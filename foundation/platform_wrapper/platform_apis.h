#pragma once

#include <QString>

namespace platform_wrapper {

class PlatformMessenger;

// The native services of a platform kind.
class PlatformApis {
 public:
  virtual ~PlatformApis() = default;
};

// A mobile host's services, asked for over the native bridge.
class MobileApis : public PlatformApis {
 public:
  explicit MobileApis(PlatformMessenger& messenger);
  // Asks the host to open `url` in the system's browser; the answer is not used.
  void launchSystemH5(const QString& url);

 private:
  PlatformMessenger& messenger_;
};

// The desktop's: none.
class WebApis : public PlatformApis {};

}  // namespace platform_wrapper
