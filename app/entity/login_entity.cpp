/*
 * Converts the login record and its settings and user parts to and from JSON. Only the outer
 * record is checked to be an object. Nested maps are fetched with safe_convert, while the style
 * and prompt lists go through strict readers. A malformed list element raises out of fromJson, and
 * no partial record is returned.
 */
#include "app/entity/login_entity.h"

#include "app/entity/strict_json.h"

BaseInfo BaseInfo::fromJson(const Json& json) {
  BaseInfo info;
  info.version_jsx = safe_convert::asInt(json, "version_jsx");
  info.web_url = safe_convert::asString(json, "web_url");
  // Each jsx_list entry is converted with safe_convert::toString and is not type-checked here.
  for (const Json& name : safe_convert::asList(json, "jsx_list")) info.jsx_list << safe_convert::toString(name);
  // cmds keeps the raw command map as JSON, and toJson writes it back unchanged.
  info.cmds = safe_convert::asMap(json, "cmds");
  info.forbidden_word_v = safe_convert::asInt(json, "forbidden_word_v");
  return info;
}

Json BaseInfo::toJson() const {
  Json names = Json::array();
  for (const QString& name : jsx_list) names.push_back(name.toStdString());
  return Json{{"version_jsx", version_jsx},
              {"web_url", web_url.toStdString()},
              {"jsx_list", names},
              {"cmds", cmds},
              {"forbidden_word_v", forbidden_word_v}};
}

UserInfo UserInfo::fromJson(const Json& json) {
  // Brace initialization follows the member order token, uuid, code, create_time. Reordering
  // UserInfo's fields would silently pair values with the wrong members.
  return {safe_convert::asString(json, "token"), safe_convert::asString(json, "uuid"),
          safe_convert::asString(json, "code"), safe_convert::asInt(json, "create_time")};
}

Json UserInfo::toJson() const {
  return Json{{"token", token.toStdString()},
              {"uuid", uuid.toStdString()},
              {"code", code.toStdString()},
              {"create_time", create_time}};
}

LoginEntity LoginEntity::fromJson(const Json& json) {
  // Checked before any field is read, so a non-object answer fails with a message naming the login
  // record.
  strict_json::requireObject(json, "the login record");
  LoginEntity entity;
  entity.baseInfo = BaseInfo::fromJson(safe_convert::asMap(json, "baseInfo"));
  entity.qiniu_token = QiniuToken::fromJson(safe_convert::asMap(json, "qiniu_token"));
  entity.server_time = safe_convert::asInt(json, "server_time");
  entity.userInfo = UserInfo::fromJson(safe_convert::asMap(json, "userInfo"));
  entity.mix_type = strict_json::listOf<MixType>(json, "mix_type");
  // The prompt_type list itself is fetched tolerantly, but every element goes through the strict
  // PromptTypeItem reader, which requires an object.
  for (const Json& item : safe_convert::asList(json, "prompt_type")) {
    entity.prompt_type.push_back(PromptTypeItem::fromJson(item));
  }
  return entity;
}

Json LoginEntity::toJson() const {
  // Writes the same six keys fromJson reads, so a kept record can be read back by it.
  return Json{{"baseInfo", baseInfo.toJson()},
              {"qiniu_token", qiniu_token.toJson()},
              {"server_time", server_time},
              {"userInfo", userInfo.toJson()},
              {"mix_type", strict_json::toJsonList(mix_type)},
              {"prompt_type", strict_json::toJsonList(prompt_type)}};
}
