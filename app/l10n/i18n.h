#pragma once

#include <memory>

#include <QCoroTask>
#include <QString>

#include "app/l10n/img_record.h"
#include "app/l10n/lang.h"
#include "app/l10n/lang_img_key.h"
#include "app/l10n/lang_key.h"
#include "foundation/base/json.h"

namespace l10n {

// Texts and pictures by key in the window's current language. All state is per window: each
// window reads the stored choice at start-up, and a tool window follows a later change of the main
// window only when told to reload.
class I18N {
 public:
  // en_US until initCurrentLang runs.
  static Lang currentLang();

  // Takes the language from the key-value entry "lang"; none (or a text that is no language
  // code) gives zh_CN.
  static QCoro::Task<void> initCurrentLang();
  // Loads the image table, the default (zh_CN) table and the current language's table. Raises
  // AssetError when one is missing or not a JSON object, and then keeps the tables it had.
  static QCoro::Task<void> LoadLangCfg();

  static QString text(LangKey key);
  // Never fails for a missing text: the current table, then the zh_CN table (after logging the
  // miss), then the name itself. An entry that is not a text raises AssetError.
  static QString textSpecial(const QString& name);
  // The text with every "%s" replaced by value.
  static QString textFormat(LangKey key, const QString& value);
  // The asset path of the key's picture; a key without a record raises AssetError.
  static QString img(LangImgKey key, ImgSystem system = runningImgSystem());
  // The image folder of the current language.
  static QString getLangPath();

  // The user's choice in the main window: load, tell the window, then remember it.
  static QCoro::Task<void> setLang(Lang lang);
  // A tool window following the main window's choice; the stored entry is left alone.
  static QCoro::Task<void> reloadLang(QString code);

  // The loaded tables (none before LoadLangCfg). While the language is zh_CN the current table
  // is the default table itself.
  static std::shared_ptr<const Json> currentTable();
  static std::shared_ptr<const Json> defaultTable();
  static std::shared_ptr<const Json> imgTable();
};

}  // namespace l10n

using l10n::I18N;
