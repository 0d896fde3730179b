#include "app/assets/app_fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

#include "foundation/log_wrapper/log_x.h"

namespace app_assets {

QStringList cjkFallbackFamilies() {
  return {QStringLiteral("PingFang SC"),     QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Noto Sans SC"),    QStringLiteral("Source Han Sans SC"),
          QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")};
}

QStringList registerAppFonts() {
  QStringList families;
  // Filtered by hand: name filters compile regular expressions, which every window would pay for here.
  QDirIterator it(QStringLiteral(":/assets/fonts"), QDir::Files);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)) {
      continue;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
      LogX::e(QStringLiteral("font %1 could not be registered").arg(path));
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families.contains(family)) families << family;
    }
  }
  // The files call the family "Comic Neue"; the design names it without the blank.
  for (const QString& family : families) {
    if (QString(family).remove(QLatin1Char(' ')) == QLatin1String(kComicNeueFamily) &&
        family != QLatin1String(kComicNeueFamily)) {
      QFont::insertSubstitution(QLatin1String(kComicNeueFamily), family);
    }
  }
  QFont::insertSubstitutions(QLatin1String(kPingFangFamily), cjkFallbackFamilies());
  return families;
}

}  // namespace app_assets
