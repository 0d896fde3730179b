#include "app/manager/usr_path.h"

#include <QStandardPaths>

QString usrPath() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Usr"); }
