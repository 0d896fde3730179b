#include "app/entity/ps/ps_cmd_entity.h"

QString EnumPSCmdExtensionName(EnumPSCmd cmd) {
  switch (cmd) {
    case EnumPSCmd::getConfig:
      return QStringLiteral("getConfig");
    case EnumPSCmd::getImage:
      return QStringLiteral("getImage");
    case EnumPSCmd::pushImage:
      return QStringLiteral("pushImage");
  }
  return QString();
}

Json PSCmdEntity::toJson() const {
  Json json = Json::object();
  json["cmd"] = EnumPSCmdExtensionName(cmd).toStdString();
  json["params"] = params.toJson();
  json["extra"] = extra;
  return json;
}
