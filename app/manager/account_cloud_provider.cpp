#include "app/manager/account_cloud_provider.h"

#include <exception>

#include "app/manager/account_manager.h"
#include "app/net/index_apis.h"
#include "foundation/log_wrapper/log_x.h"

AccountCloudProvider::AccountCloudProvider(std::shared_ptr<AccountManager> account) : account_(std::move(account)) {}

Json AccountCloudProvider::getQiniuToken() const { return account_->getQiniuToken().toJson(); }

void AccountCloudProvider::setQiniuToken(const Json& token) { account_->setQiniuToken(QiniuToken::fromJson(token)); }

QString AccountCloudProvider::getUUID() const { return account_->getUUID(); }

Json AccountCloudProvider::storedLoginQiniuToken() const { return account_->storedLoginQiniuToken(); }

QCoro::Task<std::optional<Json>> AccountCloudProvider::fetchQiniuToken() {
  try {
    const BaseResponse<QiniuEntity> response = co_await IndexApis::getQiniuConfig();
    if (response.isDataOK()) co_return response.data->qiniu_token.toJson();
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("the upload-token answer cannot be read: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}
