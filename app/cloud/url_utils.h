#pragma once

#include <QString>

namespace cloud {

// Upload keys and download URLs of the cloud storage, from the window's current Qiniu token
// (CloudAccountProvider), the system (platform::PlatformManager) and the build's service setting.
class UrlUtils {
 public:
  static QString getBaseDomain();
  static QString getDomainDir();
  static QString getAIGCGenerationUrl(const QString& name);
  // With `sub` (tool windows): the domain of the stored login record; "" without one.
  static QString getAIGCUploadUrl(const QString& key, bool sub = false);
  // The upload key of a file; `dir` empty puts it straight under "material/".
  static QString getTrialUrl(const QString& name, const QString& dir, bool sub = false);
};

}  // namespace cloud
