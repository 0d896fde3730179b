#include "app/widgets/dialogs/installer_file.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "app/cloud/assets_manager.h"
#include "foundation/base/worker_task.h"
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

namespace {

// Longer names are refused by the file systems the installer lands on.
constexpr qsizetype kMaxNameLength = 255;

// Windows keeps these names for devices, whatever extension follows and in any letter case: a file
// called "NUL.exe" cannot be created.
bool isReservedDeviceName(const QString& name) {
  QString stem = name.left(name.indexOf(u'.')).toUpper();
  // The device is found even with blanks before the extension ("NUL .exe").
  while (stem.endsWith(u' ')) stem.chop(1);
  static const QStringList kDevices = {QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                       QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
  if (kDevices.contains(stem)) return true;
  if (stem.size() != 4 || !(stem.startsWith(u"COM") || stem.startsWith(u"LPT"))) return false;
  const QChar digit = stem.at(3);
  // The superscript digits count as well.
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

bool isStorableName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxNameLength) return false;
  if (name.endsWith(u'.') || name.endsWith(u' ')) return false;  // Windows trims them; covers "." and ".."
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) return false;
    if (QStringView(u"<>:\"|?*/\\").contains(c)) return false;
  }
  return !isReservedDeviceName(name);
}

}  // namespace

QString nameFromUrl(const QString& url, OsKind os) {
  QString name = extensions_wrapper::StringExtensions::getUrlFileName(url);
  name = name.mid(name.lastIndexOf(u'\\') + 1);
  return isStorableName(name) ? name : fallbackName(os);
}

std::optional<QString> md5Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<std::optional<QString>> md5OfInWorker(QString path) {
  // The worker reads only its own copy of the path; the result comes back on the caller's thread.
  QFuture<std::optional<QString>> hashing = QtConcurrent::run(&base::workerPool(), [path] { return md5Of(path); });
  co_return co_await std::move(hashing);
}

QString downloadFolder() {
  const QString system = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!system.isEmpty()) return system;
  return services_factory::of<cloud::AssetsManager>().storage.downloadPath;
}

}  // namespace dialogs::installer_file
