#include "native_plugin/client/method_result.h"

#include <utility>

namespace native_plugin {

bool MethodResult::claim() {
  if (answered_) return false;
  answered_ = true;
  return true;
}

bool MethodResult::success(const ChannelValue& value) {
  if (!claim()) return false;
  onSuccess(value);
  return true;
}

bool MethodResult::error(const std::string& code, const std::string& message, const ChannelValue& details) {
  if (!claim()) return false;
  onError(code, message, details);
  return true;
}

bool MethodResult::notImplemented() {
  if (!claim()) return false;
  onNotImplemented();
  return true;
}

CallbackMethodResult::CallbackMethodResult(OnSuccess onSuccess, OnError onError, OnNotImplemented onNotImplemented)
    : onSuccess_(std::move(onSuccess)), onError_(std::move(onError)), onNotImplemented_(std::move(onNotImplemented)) {}

void CallbackMethodResult::onSuccess(const ChannelValue& value) {
  if (onSuccess_) onSuccess_(value);
}

void CallbackMethodResult::onError(const std::string& code, const std::string& message, const ChannelValue& details) {
  if (onError_) onError_(code, message, details);
}

void CallbackMethodResult::onNotImplemented() {
  if (onNotImplemented_) onNotImplemented_();
}

}  // namespace native_plugin
