#include "foundation/base/damaged_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace base {

std::optional<QString> moveDamagedFileAside(const QString& path) {
  const QString stem = path + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
  QString aside = stem;
  // Two files damaged within one millisecond must not overwrite each other's copy.
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + QLatin1Char('-') + QString::number(n);
  if (!QFile::rename(path, aside)) return std::nullopt;
  return aside;
}

}  // namespace base
