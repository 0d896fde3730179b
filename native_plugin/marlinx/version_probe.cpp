#include "native_plugin/marlinx/version_probe.h"

#include <tuple>

#if defined(_WIN32)
#include <windows.h>

#include <VersionHelpers.h>
#endif

namespace marlinx {

ReportedVersionProbe::ReportedVersionProbe(int major, int minor, int servicePackMajor)
    : major_(major), minor_(minor), servicePackMajor_(servicePackMajor) {}

bool ReportedVersionProbe::isVersionOrGreater(int major, int minor, int servicePackMajor) const {
  return std::tie(major_, minor_, servicePackMajor_) >= std::tie(major, minor, servicePackMajor);
}

#if defined(_WIN32)
namespace {
// What the system reports depends on the program's manifest: without one declaring Windows 10
// support, Windows 10 and later answer as 6.2 (see native_plugin/windows/lumetra.exe.manifest).
class WindowsVersionProbe : public VersionProbe {
 public:
  bool isVersionOrGreater(int major, int minor, int servicePackMajor) const override {
    return IsWindowsVersionOrGreater(static_cast<WORD>(major), static_cast<WORD>(minor),
                                     static_cast<WORD>(servicePackMajor)) != FALSE;
  }
};
}  // namespace
#endif

std::unique_ptr<VersionProbe> makeSystemVersionProbe() {
#if defined(_WIN32)
  return std::make_unique<WindowsVersionProbe>();
#else
  // No Windows generation runs here; another system's version numbers say nothing about one.
  return std::make_unique<ReportedVersionProbe>(0, 0);
#endif
}

std::string platformVersionText(const VersionProbe& probe) {
  std::string text = "Windows ";
  if (probe.isVersionOrGreater(10, 0, 0)) {
    text += "10+";
  } else if (probe.isVersionOrGreater(6, 2, 0)) {
    text += "8";
  } else if (probe.isVersionOrGreater(6, 1, 0)) {
    text += "7";
  }
  return text;
}

}  // namespace marlinx
