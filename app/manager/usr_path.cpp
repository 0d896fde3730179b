#include "app/manager/usr_path.h"

#include <QDir>
#include <QStandardPaths>

QString usrPath() {
  return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                  QStringLiteral("/Usr"));
}
