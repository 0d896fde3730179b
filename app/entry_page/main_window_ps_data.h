#pragma once

#include <memory>

#include "app/grpc/ps_event_data_provider.h"

class AccountManager;
class AliLog;

// What the main window's event server tells its tool windows: the login's categories, the
// common request parameters, the panel's state, and the main window's usage log.
class MainWindowPsData : public ps_link::PsEventDataProvider {
 public:
  MainWindowPsData(std::weak_ptr<AccountManager> account, std::weak_ptr<AliLog> log);

  bool isAIGenerating() const override;
  Json mixStyleList() const override;
  QString currentAIOperate() const override;
  Json promptTypeList() const override;
  Json commonParams() const override;
  void sendAliLog(const QString& event, const std::optional<QString>& value) override;

 private:
  std::weak_ptr<AccountManager> account_;
  std::weak_ptr<AliLog> log_;
};
