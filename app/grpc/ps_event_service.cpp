/*
 * Answers OnEvent calls for the main window. The plug-in's names (selection, focus, macos_focus)
 * become bus events for any caller; the tool windows' state requests are answered only when the
 * call carries the window secret. answer() runs synchronously inside the window scope captured at
 * construction, so PsEventDataProvider::current and the event bus see that window. Every reply has
 * result 0: state requests put a one-key JSON object in msg, and everything else gets "success",
 * unknown names included. Oversized or malformed data throws PsEventRequestError, which the base
 * turns into INVALID_ARGUMENT.
 */
#include "app/grpc/ps_event_service.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/event/global_events.h"
#include "app/grpc/ps_event_data_provider.h"
#include "app/grpc/window_secret.h"
#include "foundation/base/json.h"
#include "foundation/base/json_limits.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace ps_link {
namespace {
constexpr char kSuccess[] = "success";

OnEventResponse reply(const std::string& msg) {
  OnEventResponse response;
  response.set_result(0);
  response.set_msg(msg);
  return response;
}

// Wraps one value as a one-key object; for example, jsonReply("isGenerating", true) gives msg
// {"isGenerating":true}.
OnEventResponse jsonReply(const char* key, Json value) {
  Json body = Json::object();
  body[key] = std::move(value);
  return reply(body.dump());
}

// Switches to the service's window for one synchronous answer.
class ScopeSwitch {
 public:
  // Keeps what makeCurrent returns and makes it current again on destruction, also when answer
  // returns early or an error is thrown.
  explicit ScopeSwitch(base::WindowScope* scope) : previous_(scope->makeCurrent()) {}
  ~ScopeSwitch() {
    if (previous_) previous_->makeCurrent();
  }

 private:
  base::WindowScope* previous_;
};

// A short piece of a hostile text for the log, never the whole of it.
std::string prefixOf(const std::string& data) {
  constexpr std::size_t kLoggedBytes = 120;
  // A cut at 120 bytes may split a UTF-8 sequence; fromUtf8 turns a broken tail into replacement
  // characters rather than failing.
  return QString::fromUtf8(data.data(), qsizetype(std::min(data.size(), kLoggedBytes))).toStdString();
}

void refuseLongData(const std::string& name, const std::string& data) {
  // The limit is inclusive: 16384 bytes pass, and 16385 are refused before any parsing.
  if (data.size() <= PsEventService::kMaxEventDataBytes) return;
  throw PsEventRequestError(name + " data of " + std::to_string(data.size()) + " bytes is longer than " +
                            std::to_string(PsEventService::kMaxEventDataBytes) + ": " + prefixOf(data));
}

void sendAliLog(const std::string& data) {
  refuseLongData("sendAliLog", data);
  // The parser gets the same byte bound as a second check on the input.
  base::JsonLimits limits;
  limits.maxBytes = PsEventService::kMaxEventDataBytes;
  Json body;
  try {
    body = base::parseJsonOrThrow(data, limits);
  } catch (const base::JsonTextError&) {
    throw PsEventRequestError("sendAliLog data is not JSON: " + prefixOf(data));
  }
  if (!body.is_object()) throw PsEventRequestError("sendAliLog data is not a JSON object");
  const auto ev = body.find("ev");
  std::optional<QString> value;
  // A missing or null "ev" gives no value; any other JSON value is turned into text.
  if (ev != body.end() && !ev->is_null()) value = safe_convert::toString(*ev);
  PsEventDataProvider::current().sendAliLog(safe_convert::asString(body, "e"), value);
}

// The plug-in's event names, open to any local caller.
bool answerPhotoshopEvent(const OnEventRequest& request) {
  const std::string& name = request.name();
  // Converted only inside a matching branch, so names that are not the plug-in's cost no copy.
  const auto data = [&request] { return QString::fromStdString(request.data()); };
  if (name == "selection") {
    event_wrapper::sendEvent(PsSelectionEvent(data()));
  } else if (name == "focus") {
    event_wrapper::sendEvent(PsFocusEvent(data()));
  } else if (name == "macos_focus") {
    // Of the three plug-in names, only macos_focus data is held to kMaxEventDataBytes here.
    refuseLongData(name, request.data());
    event_wrapper::sendEvent(MacPsFocusEvent(data()));
  } else {
    return false;
  }
  return true;
}

// The tool windows' names; only for callers holding the window secret.
std::optional<OnEventResponse> answerWindowRequest(const OnEventRequest& request) {
  const std::string& name = request.name();
  PsEventDataProvider& provider = PsEventDataProvider::current();
  if (name == "sendAliLog") {
    // sendAliLog throws on bad data, so "success" is returned only after the event reached the
    // provider.
    sendAliLog(request.data());
    return reply(kSuccess);
  }
  if (name == "checkIsGenerating") return jsonReply("isGenerating", provider.isAIGenerating());
  if (name == "getMixStyleList") return jsonReply("mixStyleList", provider.mixStyleList());
  if (name == "getCurrentAIOperate") {
    return jsonReply("currentAIOperate", provider.currentAIOperate().toStdString());
  }
  if (name == "promptTypeList") return jsonReply("promptTypeList", provider.promptTypeList());
  if (name == "commonParams") {
    Json params = provider.commonParams();
    // Tool windows send their own token; this port is open to every local process.
    if (params.is_object() && params.contains("token")) params["token"] = "";
    return jsonReply("commonParams", std::move(params));
  }
  // Unknown names fall through to the generic success reply in answer().
  return std::nullopt;
}
}  // namespace

// Captures the window that is current at construction, and creates this process's secret if none
// exists yet.
PsEventService::PsEventService() : scope_(&base::WindowScope::current()) { createWindowSecret(); }

// Answers without suspending; the coroutine only matches the base's interface.
QCoro::Task<OnEventResponse> PsEventService::onEvent(PsEventCall call, OnEventRequest request) {
  co_return answer(call, request);
}

OnEventResponse PsEventService::answer(const PsEventCall& call, const OnEventRequest& request) const {
  ScopeSwitch inWindow(scope_);
  if (answerPhotoshopEvent(request)) return reply(kSuccess);
  // The secret is checked only after the plug-in names, so those need none. A wrong or absent
  // secret makes state requests end like unknown names, with "success".
  if (isWindowSecret(call.windowSecret)) {
    if (auto answered = answerWindowRequest(request)) return *answered;
  }
  return reply(kSuccess);
}

}  // namespace ps_link
