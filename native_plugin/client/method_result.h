#pragma once

#include <functional>
#include <string>

#include "native_plugin/client/channel_value.h"

namespace native_plugin {

// The answer to one method call. It is given exactly once: a second answer of any kind is refused
// (answers false) and reaches nobody, so a caller never sees two outcomes for one call.
class MethodResult {
 public:
  MethodResult() = default;
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;
  virtual ~MethodResult() = default;

  bool success(const ChannelValue& value = ChannelValue());
  bool error(const std::string& code, const std::string& message = {}, const ChannelValue& details = ChannelValue());
  bool notImplemented();
  bool isAnswered() const { return answered_; }

 protected:
  virtual void onSuccess(const ChannelValue& value) = 0;
  virtual void onError(const std::string& code, const std::string& message, const ChannelValue& details) = 0;
  virtual void onNotImplemented() = 0;

 private:
  bool claim();
  bool answered_ = false;
};

// A result that hands its one answer to callbacks; what the calling side of a channel receives.
class CallbackMethodResult : public MethodResult {
 public:
  using OnSuccess = std::function<void(const ChannelValue&)>;
  using OnError = std::function<void(const std::string&, const std::string&, const ChannelValue&)>;
  using OnNotImplemented = std::function<void()>;

  CallbackMethodResult(OnSuccess onSuccess, OnError onError, OnNotImplemented onNotImplemented);

 protected:
  void onSuccess(const ChannelValue& value) override;
  void onError(const std::string& code, const std::string& message, const ChannelValue& details) override;
  void onNotImplemented() override;

 private:
  OnSuccess onSuccess_;
  OnError onError_;
  OnNotImplemented onNotImplemented_;
};

}  // namespace native_plugin
