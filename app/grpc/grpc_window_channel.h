#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "app/ai/ai_operate_key.h"
#include "foundation/base/json.h"

namespace ps_link {

// Raised when the main window answered a window-channel request with something other than the
// JSON object it always sends.
class WindowChannelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tool window's requests to the main window, over the registered PsEvent client. When the main
// window does not answer, each gives its default. Lists come as JSON elements; callers read them
// into their records.
class GrpcWindowChannel {
 public:
  // Fire and forget: the call is not awaited.
  static void sendAliLog(const QString& e, const std::optional<QString>& ev = std::nullopt);
  static QCoro::Task<bool> checkAIIsGenerating();
  static QCoro::Task<std::vector<Json>> getMixStyleList();
  static QCoro::Task<AIOperateKey> getCurrentAIOperate();
  static QCoro::Task<std::vector<Json>> getPromptTypeList();
  static QCoro::Task<Json> getCommonParams();

  // The request data of sendAliLog: {"e": e, "ev": ev or null}, in this key order.
  static Json aliLogData(const QString& e, const std::optional<QString>& ev);
};

}  // namespace ps_link
