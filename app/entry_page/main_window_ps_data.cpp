#include "app/entry_page/main_window_ps_data.h"

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/window_message_handler.h"
#include "app/net/net_x_manager.h"

MainWindowPsData::MainWindowPsData(std::weak_ptr<AccountManager> account, std::weak_ptr<AliLog> log)
    : account_(std::move(account)), log_(std::move(log)) {}

bool MainWindowPsData::isAIGenerating() const { return AIPanelManager::instance().genState != EnumAIState::Normal; }

Json MainWindowPsData::mixStyleList() const {
  Json list = Json::array();
  if (const auto account = account_.lock()) {
    for (const auto& type : account->getMixStyleList()) list.push_back(type.toJson());
  }
  return list;
}

QString MainWindowPsData::currentAIOperate() const {
  return aiOperateKeyName(AIPanelManager::instance().aiParams.operation);
}

Json MainWindowPsData::promptTypeList() const {
  Json list = Json::array();
  if (const auto account = account_.lock()) {
    for (const auto& type : account->getPromptType()) list.push_back(type.toJson());
  }
  return list;
}

Json MainWindowPsData::commonParams() const { return NetXManager::current().commonParams; }

void MainWindowPsData::sendAliLog(const QString& event, const std::optional<QString>& value) {
  // Beside the trace of calls between windows: a tool window's usage events are logged here, with this
  // window's counters. The value stays out; it can hold addresses.
  multi_window::traceLine(QStringLiteral("multi-window: window 0 logs usage event \"%1\" of a tool window").arg(event));
  if (const auto log = log_.lock()) log->Send(event, value.value_or(QString()));
}
