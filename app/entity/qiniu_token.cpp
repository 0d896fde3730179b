#include "app/entity/qiniu_token.h"

QiniuToken QiniuToken::fromJson(const Json& json) {
  return {safe_convert::asString(json, "token"), safe_convert::asInt(json, "expired"),
          safe_convert::asString(json, "domain_base"), safe_convert::asString(json, "domain_dir"),
          safe_convert::asString(json, "domain")};
}

Json QiniuToken::toJson() const {
  return Json{{"token", token.toStdString()},
              {"expired", expired},
              {"domain_base", domain_base.toStdString()},
              {"domain_dir", domain_dir.toStdString()},
              {"domain", domain.toStdString()}};
}

QiniuEntity QiniuEntity::fromJson(const Json& json) {
  return {QiniuToken::fromJson(safe_convert::asMap(json, "qiniu_token"))};
}

Json QiniuEntity::toJson() const { return Json{{"qiniu_token", qiniu_token.toJson()}}; }
