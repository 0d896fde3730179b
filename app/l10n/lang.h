#pragma once

#include <optional>

#include <QString>

namespace l10n {

// The user interface languages. A language's code is the value's name.
enum class Lang { zh_CN, zh_HK, en_US };

class LangExtension {
 public:
  // "zh_CN", "zh_HK" or "en_US".
  static QString code(Lang lang);
  static std::optional<Lang> fromCode(const QString& code);
  // The folder under "assets/image/" that holds the language's own pictures.
  static QString imageFolder(Lang lang);
};

}  // namespace l10n

using l10n::Lang;
