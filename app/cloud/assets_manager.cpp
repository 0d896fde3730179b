#include "app/cloud/assets_manager.h"

#include "app/manager/usr_path.h"
#include "foundation/extensions_wrapper/string_extensions.h"

namespace cloud {

AssetsManager::AssetsManager(std::shared_ptr<CloudAccountProvider> account) : storage(std::move(account)) {}

QCoro::Task<void> AssetsManager::init() {
  // The stores reach the same folder through usrPath() before this manager exists.
  usrPath = ::usrPath();
  extensions_wrapper::StringExtensions::NewDir(usrPath);
  co_return;
}

}  // namespace cloud
