#pragma once

#include <memory>
#include <string>

namespace marlinx {

// Answers whether the system, as it reports itself to this process, is at least a given Windows
// version (major, minor, service-pack major).
class VersionProbe {
 public:
  virtual ~VersionProbe() = default;
  virtual bool isVersionOrGreater(int major, int minor, int servicePackMajor) const = 0;
};

// A probe over a version known in advance; the stand-in off Windows and the tests' probe.
class ReportedVersionProbe : public VersionProbe {
 public:
  ReportedVersionProbe(int major, int minor, int servicePackMajor = 0);
  bool isVersionOrGreater(int major, int minor, int servicePackMajor) const override;

 private:
  int major_;
  int minor_;
  int servicePackMajor_;
};

// The running system's probe: the Windows SDK's version test on Windows; elsewhere a probe that
// reaches no Windows version, so the answer there is the bare "Windows ".
std::unique_ptr<VersionProbe> makeSystemVersionProbe();

// "Windows " followed by "10+", "8", "7" or nothing, by the first version the probe reaches.
std::string platformVersionText(const VersionProbe& probe);

}  // namespace marlinx
