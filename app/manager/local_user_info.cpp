#include "app/manager/local_user_info.h"

#include "foundation/base/json.h"
#include "foundation/base/json_limits.h"

std::optional<LocalUserInfo> LocalUserInfo::fromJson(const QString& text) {
  const Json json = base::parseJsonOrDiscarded(text);
  if (!json.is_object()) return std::nullopt;
  LocalUserInfo info;
  info.token = safe_convert::asString(json, "token");
  info.uuid = safe_convert::asString(json, "uuid");
  info.create_time = safe_convert::asInt(json, "create_time");
  return info;
}

QString LocalUserInfo::toJson() const {
  Json json = Json::object();
  json["token"] = token.toStdString();
  json["uuid"] = uuid.toStdString();
  json["create_time"] = create_time;
  return QString::fromStdString(json.dump());
}
