#pragma once

#include <memory>

#include "app/cloud/cloud_account_provider.h"

class AccountManager;

// Cloud storage's view of the window's login state.
class AccountCloudProvider : public cloud::CloudAccountProvider {
 public:
  explicit AccountCloudProvider(std::shared_ptr<AccountManager> account);

  Json getQiniuToken() const override;
  void setQiniuToken(const Json& token) override;
  QString getUUID() const override;
  Json storedLoginQiniuToken() const override;
  QCoro::Task<std::optional<Json>> fetchQiniuToken() override;

 private:
  std::shared_ptr<AccountManager> account_;
};
