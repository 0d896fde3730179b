#include "app/l10n/lang.h"

namespace l10n {

QString LangExtension::code(Lang lang) {
  switch (lang) {
    case Lang::zh_CN:
      return QStringLiteral("zh_CN");
    case Lang::zh_HK:
      return QStringLiteral("zh_HK");
    case Lang::en_US:
      return QStringLiteral("en_US");
  }
  return QStringLiteral("zh_CN");
}

std::optional<Lang> LangExtension::fromCode(const QString& code) {
  for (Lang lang : {Lang::zh_CN, Lang::zh_HK, Lang::en_US}) {
    if (code == LangExtension::code(lang)) return lang;
  }
  return std::nullopt;
}

QString LangExtension::imageFolder(Lang lang) {
  switch (lang) {
    case Lang::zh_HK:
      return QStringLiteral("cn_traditional");
    case Lang::en_US:
      return QStringLiteral("en");
    case Lang::zh_CN:
      break;
  }
  return QStringLiteral("cn_simplified");
}

}  // namespace l10n
