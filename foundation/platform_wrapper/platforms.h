#pragma once

namespace platform_wrapper {

// Which kind of platform the program believes it runs on; index order is part of the design.
enum class Platforms { hxAndroid, hwAndroid, hxIos, hwIos, web };

// The operating system the program really runs on, as far as the platform choice cares.
enum class HostOs { android, ios, other };

HostOs currentHostOs();

// The platform a hook reported, corrected to what really runs: the Android values stay only on
// Android, hwIos only on iOS, hxIos always; everything else becomes web.
Platforms correctPlatform(Platforms reported, HostOs host);

bool isMobileValue(Platforms platform);

}  // namespace platform_wrapper
