#include "app/cloud/assets_manager.h"

#include "foundation/extensions_wrapper/string_extensions.h"

namespace cloud {

AssetsManager::AssetsManager(std::shared_ptr<CloudAccountProvider> account) : storage(std::move(account)) {}

QCoro::Task<void> AssetsManager::init() {
  usrPath = co_await extensions_wrapper::StringExtensions::getNativePath(QStringLiteral("Usr"));
}

}  // namespace cloud
