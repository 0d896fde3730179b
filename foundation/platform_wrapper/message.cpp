#include "foundation/platform_wrapper/message.h"

namespace platform_wrapper {

Json Message::toJson() const {
  Json ids = Json::array();
  for (const auto& id : nativeCallbackMethod) ids.push_back(id.toStdString());
  Json json = Json::object();
  json["callNativeMethod"] = callNativeMethod.toStdString();
  json["callParams"] = callParams.toStdString();
  json["nativeCallbackMethod"] = std::move(ids);
  json["urlEncoder"] = false;
  return json;
}

}  // namespace platform_wrapper
