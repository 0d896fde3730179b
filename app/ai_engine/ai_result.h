#pragma once

#include <optional>
#include <utility>
#include <variant>

#include <QString>

#include "foundation/base/json.h"

namespace ai_engine {

// What an engine call ended in. Screens branch on the code only; the message is for the log.
enum class AIResultCode { cancel, suc, fail, no_controlnet, no_controlnet_model, upload_fail };

// "AIResultCode.<name>", the form log lines use.
QString aiResultCodeText(AIResultCode code);

// The answer of every engine call. Untouched it reads as a failure ("def"), so a code path that forgets
// to set an outcome can never pass for success. Each setter overwrites code and message together.
template <typename T = std::monostate>
struct AIResult {
  AIResultCode code = AIResultCode::fail;
  QString msg = QStringLiteral("def");
  std::optional<T> data;

  bool isSuccess() const { return code == AIResultCode::suc; }

  void setSuccess() { set(AIResultCode::suc, QStringLiteral("ok")); }
  void setSuccessData(T value) {
    setSuccess();
    data = std::move(value);
  }
  void setNullDataFail() { set(AIResultCode::fail, QStringLiteral("data is null")); }
  void setFailReason(QString reason) { set(AIResultCode::fail, std::move(reason)); }
  void setCancelFail() { set(AIResultCode::cancel, QStringLiteral("cancel")); }
  // A request that brought no answer: cancelled by its token, or failed (a time-out is a failure).
  void setNoAnswer(bool cancelled) { cancelled ? setCancelFail() : setNullDataFail(); }
  void setUploadFail() { set(AIResultCode::upload_fail, QStringLiteral("upload fail")); }
  void setNoControlNetFail() { set(AIResultCode::no_controlnet, QStringLiteral("no controlnet")); }
  void setNoControlNetModelFail() { set(AIResultCode::no_controlnet_model, QStringLiteral("no controlnet model")); }

 private:
  void set(AIResultCode newCode, QString newMsg) {
    code = newCode;
    msg = std::move(newMsg);
  }
};

// Engine answers whose payload differs per engine (a server task handle, a progress record) travel as
// JSON so both engines fit one interface; callers read them with the record's own fromJson.
using AIJsonResult = AIResult<Json>;

}  // namespace ai_engine
