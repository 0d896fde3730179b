/*
 * Maps the version-check answer to and from JSON field by field through safe_convert readers, with
 * no object or shape check of its own. toJson writes the same thirteen keys under the same names,
 * so a record can be written and read back.
 */
#include "app/entity/new_version_entity.h"

NewVersionEntity NewVersionEntity::fromJson(const Json& json) {
  using namespace safe_convert;
  NewVersionEntity e;
  e.version_name = asString(json, "version_name");
  e.version_value = asInt(json, "version_value");
  e.title = asString(json, "title");
  e.confirmText = asString(json, "confirmText");
  e.cancelText = asString(json, "cancelText");
  e.completeText = asString(json, "completeText");
  e.md5 = asString(json, "md5");
  e.url = asString(json, "url");
  e.infoCode = asString(json, "infoCode");
  // forceUpdate and needWifi are read as integers, while loadData alone is a bool. Changing a
  // field's type on the service side needs the matching reader here and the matching value in
  // toJson.
  e.forceUpdate = asInt(json, "forceUpdate");
  e.loadData = asBool(json, "loadData");
  e.needWifi = asInt(json, "needWifi");
  e.type = asInt(json, "type");
  return e;
}

Json NewVersionEntity::toJson() const {
  return Json{{"version_name", version_name.toStdString()},
              {"version_value", version_value},
              {"title", title.toStdString()},
              {"confirmText", confirmText.toStdString()},
              {"cancelText", cancelText.toStdString()},
              {"completeText", completeText.toStdString()},
              {"md5", md5.toStdString()},
              {"url", url.toStdString()},
              {"infoCode", infoCode.toStdString()},
              {"forceUpdate", forceUpdate},
              {"loadData", loadData},
              {"needWifi", needWifi},
              {"type", type}};
}
