#pragma once

#include <memory>
#include <string_view>

#include <QCoroTask>
#include <QString>

#include "app/cloud/cdn_oss.h"

namespace cloud {

// The window's user folder, where every JSON store and settings file lies, and its cloud storage.
class AssetsManager {
 public:
  static constexpr std::string_view kTypeName = "AssetsManager";

  explicit AssetsManager(std::shared_ptr<CloudAccountProvider> account = nullptr);

  CDNOss storage;
  QString usrPath;

  // Sets usrPath to "Usr" under the application-support directory, making the folder.
  QCoro::Task<void> init();
};

}  // namespace cloud
