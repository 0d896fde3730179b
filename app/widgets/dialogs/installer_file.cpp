#include "app/widgets/dialogs/installer_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "app/cloud/assets_manager.h"
#include "foundation/extensions_wrapper/string_extensions.h"
#include "foundation/services_wrapper/services_factory.h"

namespace dialogs::installer_file {

QString fallbackName(OsKind os) {
  switch (os) {
    case OsKind::windows:
      return QStringLiteral("lumetra_setup.exe");
    case OsKind::mac:
      return QStringLiteral("lumetra_setup.dmg");
    default:
      return QStringLiteral("lumetra_setup");
  }
}

QString nameFromUrl(const QString& url, OsKind os) {
  QString name = extensions_wrapper::StringExtensions::getUrlFileName(url);
  name = name.mid(name.lastIndexOf(u'\\') + 1);
  bool isSafe = !name.isEmpty() && name != u"." && name != u".." && !name.endsWith(u'.') && !name.endsWith(u' ');
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u == u':' || u < 0x20 || (u >= 0x7f && u <= 0x9f)) isSafe = false;
  }
  return isSafe ? name : fallbackName(os);
}

std::optional<QString> md5Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}

QString downloadFolder() {
  const QString system = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!system.isEmpty()) return system;
  return services_factory::of<cloud::AssetsManager>().storage.downloadPath;
}

}  // namespace dialogs::installer_file
