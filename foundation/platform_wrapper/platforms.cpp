#include "foundation/platform_wrapper/platforms.h"

#include <QtGlobal>

namespace platform_wrapper {

HostOs currentHostOs() {
#if defined(Q_OS_ANDROID) || defined(__ANDROID__)
  return HostOs::android;
#elif defined(Q_OS_IOS)
  return HostOs::ios;
#else
  return HostOs::other;
#endif
}

Platforms correctPlatform(Platforms reported, HostOs host) {
  switch (reported) {
    case Platforms::hxAndroid:
    case Platforms::hwAndroid:
      return host == HostOs::android ? reported : Platforms::web;
    case Platforms::hwIos:
      return host == HostOs::ios ? reported : Platforms::web;
    case Platforms::hxIos:
      return reported;
    case Platforms::web:
      break;
  }
  return Platforms::web;
}

bool isMobileValue(Platforms platform) { return platform != Platforms::web; }

}  // namespace platform_wrapper
