#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "app/ai/ai_operate_key.h"
#include "app/entity/mix_style.h"
#include "app/entity/prompt_type_item.h"
#include "foundation/base/json.h"

namespace ps_link {

// Raised when the main window answered a window-channel request with something other than the
// JSON object it always sends.
class WindowChannelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tool window's requests to the main window, over the registered PsEvent client. When the main
// window does not answer, each gives its default. List elements are read strictly into their records;
// one that does not read raises to the caller.
class GrpcWindowChannel {
 public:
  // Fire and forget: the call is not awaited.
  static void sendAliLog(const QString& e, const std::optional<QString>& ev = std::nullopt);
  static QCoro::Task<bool> checkAIIsGenerating();
  // The list is also kept as the style categories of the window's ArtStyleManager.
  static QCoro::Task<std::vector<MixType>> getMixStyleList();
  static QCoro::Task<AIOperateKey> getCurrentAIOperate();
  static QCoro::Task<std::vector<PromptTypeItem>> getPromptTypeList();
  static QCoro::Task<Json> getCommonParams();

  // The request data of sendAliLog: {"e": e, "ev": ev or null}, in this key order.
  static Json aliLogData(const QString& e, const std::optional<QString>& ev);
};

}  // namespace ps_link
