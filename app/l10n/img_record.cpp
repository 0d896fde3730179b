#include "app/l10n/img_record.h"

#include "app/l10n/asset_x.h"

namespace l10n {
namespace {
[[noreturn]] void badField(const char* field, const Json& json) {
  throw AssetError(QStringLiteral("image record field \"%1\" is missing or of the wrong type: %2")
                       .arg(QLatin1String(field), QString::fromStdString(json.dump())));
}

QString textField(const Json& json, const char* field) {
  const auto it = json.find(field);
  if (it == json.end() || !it->is_string()) badField(field, json);
  return QString::fromStdString(it->get<std::string>());
}

int flagField(const Json& json, const char* field) {
  const auto it = json.find(field);
  if (it == json.end() || !it->is_number_integer()) badField(field, json);
  return it->get<int>();
}
}  // namespace

ImgSystem runningImgSystem() {
#ifdef Q_OS_IOS
  return ImgSystem::ios;
#else
  return ImgSystem::other;
#endif
}

ImgRecord ImgRecord::fromJson(const Json& json) {
  if (!json.is_object())
    throw AssetError(QStringLiteral("image record is not an object: %1").arg(QString::fromStdString(json.dump())));
  ImgRecord record;
  record.name = textField(json, "name");
  record.ext = textField(json, "ext");
  record.lang = flagField(json, "lang");
  record.platform = flagField(json, "platform");
  record.env = flagField(json, "env");
  return record;
}

Json ImgRecord::toJson() const {
  return Json{
      {"name", name.toStdString()}, {"ext", ext.toStdString()}, {"lang", lang}, {"platform", platform}, {"env", env}};
}

QString ImgRecord::file(ImgSystem system) const {
  QString file = name;
  if (platform == 1) file += system == ImgSystem::ios ? QStringLiteral("_i") : QStringLiteral("_a");
  if (env == 1) file += QStringLiteral("_g");
  file += ext;
  if (platform == 1 || env == 1) file = QStringLiteral("platforms/") + file;
  return file;
}

}  // namespace l10n
